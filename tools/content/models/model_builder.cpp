#include "model_builder.h"

#include <cmath>

using platform::Vector2;
using platform::Vector3;

namespace {

Vector3 TurnAboutX(const Vector3& p, const Vector3& pivot, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Vector3 d = p - pivot;
    return pivot + Vector3{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}

// Corner k of a box: bit 0 picks +x, bit 1 +y, bit 2 +z.
Vector3 Corner(const ModelPiece& piece, int k) {
    return {piece.centre.x + ((k & 1) ? piece.half.x : -piece.half.x),
            piece.centre.y + ((k & 2) ? piece.half.y : -piece.half.y),
            piece.centre.z + ((k & 4) ? piece.half.z : -piece.half.z)};
}

// The six faces of a box as corner quads, wound clockwise seen from outside (Direct3D's front).
const int kFaces[6][4] = {
    {0, 2, 3, 1},  // -z
    {5, 7, 6, 4},  // +z
    {4, 6, 2, 0},  // -x
    {1, 3, 7, 5},  // +x
    {2, 6, 7, 3},  // +y
    {4, 0, 1, 5},  // -y
};

}  // namespace

ModelMesh BuildModelMesh(const ModelSource& source) {
    ModelMesh mesh;
    for (size_t p = 0; p < source.pieces.size(); ++p) {
        const ModelPiece& piece = source.pieces[p];
        const int base = int(p) * 8;
        for (int k = 0; k < 8; ++k) {
            // A simple wrap of the piece's skin region: x and z across, y down.
            const float u = (k & 1) != ((k & 4) != 0) ? piece.u1 : piece.u0;
            const float v = (k & 2) ? piece.v0 : piece.v1;
            mesh.uvs.push_back({u, v});
        }
        for (const auto& f : kFaces) {
            for (int t : {f[0], f[1], f[2], f[0], f[2], f[3]}) mesh.triangles.push_back(base + t);
        }
    }
    for (const Animation& anim : source.animations) {
        ModelMesh::Range range{anim.name, int(mesh.frames.size()), 0};
        for (size_t i = 0; i < anim.poses.size(); ++i) {
            const Pose& pose = anim.poses[i];
            FrameMesh frame;
            for (size_t p = 0; p < source.pieces.size(); ++p) {
                const ModelPiece& piece = source.pieces[p];
                const float angle = p < pose.angle_x.size() ? pose.angle_x[p] : 0.0f;
                for (int k = 0; k < 8; ++k) {
                    Vector3 v = TurnAboutX(Corner(piece, k), piece.pivot, angle);
                    v.y += pose.lift;
                    frame.positions.push_back(v);
                }
            }
            mesh.frames.push_back(frame);
            mesh.frame_names.push_back(anim.name + std::to_string(i + 1));
        }
        range.end = int(mesh.frames.size()) - 1;
        mesh.ranges.push_back(range);
    }
    return mesh;
}
