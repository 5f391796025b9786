#pragma once
// Small MD2 fixtures for the MD2 tests: a file image built with the MD2 writer, with frames
// whose byte positions are the file coordinates themselves (scale 1, no translation).
#include <string>
#include <vector>

#include "scene/md2_file.h"

// One triangle over three vertices; every frame moves the vertices by 2 x its index along the
// file's x axis. The frame names are given.
inline Md2FileImage Md2TriangleImage(const std::vector<std::string>& frame_names) {
    Md2FileImage image;
    image.skin_width = 64;
    image.skin_height = 32;
    image.skins = {"skin.pcx"};
    image.tex_coords = {0, 0, 64, 0, 32, 16};
    image.triangles = {0, 1, 2, 0, 1, 2};
    image.vertex_count = 3;
    for (size_t i = 0; i < frame_names.size(); ++i) {
        Md2FileFrame frame;
        frame.name = frame_names[i];
        const uint8_t dx = uint8_t(2 * i);
        // (x, y, z, normal index) per vertex, in the file's z-up frame.
        frame.packed = {uint8_t(1 + dx), 2, 3, 0, uint8_t(11 + dx), 2, 3, 0, uint8_t(1 + dx), 12, 3, 0};
        image.frames.push_back(frame);
    }
    return image;
}

inline std::vector<uint8_t> Md2TriangleBytes(const std::vector<std::string>& frame_names) {
    return WriteMd2Bytes(Md2TriangleImage(frame_names));
}
