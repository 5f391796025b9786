#pragma once
// Small KDL fixtures for the KDL tests: one triangle whose vertices move 2 units along x per
// frame, with the animation records given.
#include <cstring>
#include <vector>

#include "scene/kdl_file.h"

inline KdlAnimRecord KdlAnim(const char* name, int32_t start, int32_t end, int32_t count) {
    KdlAnimRecord a;
    std::strncpy(a.st_name, name, sizeof a.st_name - 1);
    a.i_start = start;
    a.i_end = end;
    a.i_frame_count = count;
    return a;
}

inline CKDLData KdlTriangleModel(int32_t frame_count, const std::vector<KdlAnimRecord>& anims) {
    CKDLData m;
    m.indices = {0, 1, 2};
    m.tex_coords = {{0, 0}, {1, 0}, {0, 1}};
    m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    m.anims = anims;
    for (int32_t f = 0; f < frame_count; ++f) {
        const float dx = 2.0f * float(f);
        m.frames.push_back({{{dx, 0, 0}, {dx + 1, 0, 0}, {dx, 1, 0}}});
    }
    m.v_sphere_centre = {0.5f, 0.5f, 0};
    m.f_sphere_radius = 2.5f;
    return m;
}
