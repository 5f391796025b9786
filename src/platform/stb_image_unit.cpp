// The one translation unit that compiles stb_image, limited to the file kinds the engine loads.
// Images come from memory only (files are opened through our paths), and no side may exceed
// 16384 pixels.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include "platform/stb_image_unit.h"
