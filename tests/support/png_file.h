#pragma once
// PNG files of any size made without holding their pixels: 8-bit grey rows of one shade,
// deflated row by row, so an image of 16384 x 16384 is a file of about 260 KB, as a hostile
// mod's picture would be.
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeGreyPng(uint32_t width, uint32_t height, uint8_t shade = 0);
