#pragma once
// stb_image's declarations (the implementation is compiled once, in stb_image_unit.cpp).
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
