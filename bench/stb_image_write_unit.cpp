// The one definition of stb_image_write for the benchmarks' texture files.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
