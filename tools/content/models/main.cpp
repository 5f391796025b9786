// Writes the demo models: make_models <game directory>. The animated ones go to model/ as MD2
// and KDL files, the static ones (mower, garden items, sky dome) as X files where the game and
// the item classes name them. Every file is read back with the engine's own readers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model_builder.h"
#include "platform/xfile_check.h"
#include "platform/xfile_writer.h"
#include "x_models.h"
#include "scene/kdl_file.h"
#include "scene/md2_file.h"

using platform::Vector3;

namespace {

// The MD2 skin is taken as 64 by 64, so a u of 0.4 becomes texel 26 (25.6 rounded).
constexpr int kSkinSize = 64;

// A failed open is reported on stderr; a short write or a failed close returns false without a
// message.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_models: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, so the handle is always closed.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Md2Bytes(const ModelMesh& mesh) {
    Md2FileImage image;
    image.skin_width = kSkinSize;
    image.skin_height = kSkinSize;
    // There is one vertex per UV, and BuildModelMesh makes eight of each per piece.
    image.vertex_count = int32_t(mesh.uvs.size());
    for (const auto& uv : mesh.uvs) {
        image.tex_coords.push_back(int16_t(std::lround(uv.x * kSkinSize)));
        image.tex_coords.push_back(int16_t(std::lround(uv.y * kSkinSize)));
    }
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        // The reader's normal (c0 - c2) x (c2 - c1) points out for this corner order.
        const uint16_t a = uint16_t(mesh.triangles[t]), b = uint16_t(mesh.triangles[t + 1]),
                       c = uint16_t(mesh.triangles[t + 2]);
        // Each triangle goes in as its three vertex indices and then the same three again, as its
        // texture-coordinate indices, because every vertex has exactly one UV.
        for (uint16_t v : {a, b, c, a, b, c}) image.triangles.push_back(v);
    }
    for (size_t f = 0; f < mesh.frames.size(); ++f) {
        std::vector<Vector3> zup;
        // Turns y up into z up: (x, y, z) becomes (x, -z, y), so a corner at height 1 and z 0.5
        // becomes (x, -0.5, 1).
        for (const Vector3& p : mesh.frames[f].positions) zup.push_back({p.x, -p.z, p.y});
        image.frames.push_back(MakeMd2FileFrame(mesh.frame_names[f], zup));
    }
    return WriteMd2Bytes(image);
}

std::vector<uint8_t> KdlBytes(const ModelMesh& mesh) {
    CKDLData model;
    // Normals and the bounding sphere come only from the first frame, the first pose of the first
    // animation.
    const std::vector<Vector3>& rest = mesh.frames[0].positions;
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const Vector3& a = rest[size_t(mesh.triangles[t])];
        const Vector3& b = rest[size_t(mesh.triangles[t + 1])];
        const Vector3& c = rest[size_t(mesh.triangles[t + 2])];
        // Each face gets one flat normal for all three corners; a zero-area face keeps a zero
        // normal.
        Vector3 n = platform::Vec3Cross(b - a, c - a);
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > 0) n = n / len;
        for (size_t k = 0; k < 3; ++k) {
            const int v = mesh.triangles[t + k];
            model.indices.push_back(uint16_t(v));
            model.tex_coords.push_back(mesh.uvs[size_t(v)]);
            model.normals.push_back(n);
        }
    }
    // Starting from rest[0] needs at least one vertex. For a box from (-1,0,-1) to (1,2,1), the
    // centre becomes (0,1,0) and the radius sqrt(3), about 1.73.
    Vector3 lo = rest[0], hi = rest[0];
    for (const Vector3& p : rest) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    model.v_sphere_centre = (lo + hi) * 0.5f;
    const Vector3 d = (hi - lo) * 0.5f;
    model.f_sphere_radius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    for (const ModelMesh::Range& r : mesh.ranges) {
        KdlAnimRecord rec;
        std::string upper = r.name;
        // Names are upper-cased and cut to one less than st_name's size, so "drive" becomes
        // "DRIVE".
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        upper.resize(std::min(upper.size(), sizeof rec.st_name - 1));
        std::copy(upper.begin(), upper.end(), rec.st_name);
        rec.i_start = r.start;
        rec.i_end = r.end;
        // Ranges are inclusive, so the mower's drive range of 2 to 5 stores an i_frame_count of 3.
        rec.i_frame_count = r.end - r.start;
        model.anims.push_back(rec);
    }
    for (const FrameMesh& f : mesh.frames) model.frames.push_back({f.positions});
    return WriteKdlBytes(model);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_models <game directory>\n");
        return 2;
    }
    // fopen creates no folders, so model/ and the X files' folders must already exist under the
    // game directory.
    const std::string game_dir = std::string(argv[1]) + "/";
    const std::string dir = game_dir + "model/";
    bool ok = true;
    for (const NamedXMesh& x : DemoXMeshes()) {
        const std::string path = game_dir + x.path;
        const std::vector<uint8_t> bytes = platform::WriteXFile(x.mesh, platform::XFileForm::Text);
        // The write comes before "&& ok" so that it still runs after an earlier failure.
        ok = WriteFile(path, bytes) && ok;
        platform::XMesh back;
        std::string error;
        // Each X mesh is checked three ways: its written bytes must have a valid structure, the
        // file must import from disk, and the face count must match.
        if (!platform::CheckXFileStructure(bytes.data(), bytes.size(), &error) ||
            !platform::ImportXMesh(path, &back, &error) || back.FaceCount() != x.mesh.FaceCount()) {
            std::fprintf(stderr, "make_models: %s does not read back: %s\n", x.path.c_str(), error.c_str());
            ok = false;
            continue;
        }
        std::printf("%s: %zu triangles, %zu materials\n", x.path.c_str(), back.FaceCount(), back.materials.size());
    }
    // Each source is built once and passed to both writers, so the MD2 and KDL files share
    // vertices, triangles and frames.
    for (const ModelSource& source : {MowerSource(), FigureSource()}) {
        const ModelMesh mesh = BuildModelMesh(source);
        const std::string md2 = dir + source.name + ".md2", kdl = dir + source.name + ".kdl";
        ok = WriteFile(md2, Md2Bytes(mesh)) && ok;
        ok = WriteFile(kdl, KdlBytes(mesh)) && ok;
        // What the game cannot read must not reach it: read both back with the engine's readers.
        Md2Model md2_model;
        CKDLData kdl_model;
        // Each file must read back with as many animations as ranges were built.
        if (!ReadMd2File(md2.c_str(), &md2_model) || !ReadKdlFile(kdl.c_str(), &kdl_model) ||
            md2_model.anims.size() != mesh.ranges.size() || kdl_model.anims.size() != mesh.ranges.size()) {
            std::fprintf(stderr, "make_models: %s does not read back\n", source.name.c_str());
            ok = false;
            continue;
        }
        std::printf("%s: %zu triangles, %zu frames, animations:", source.name.c_str(),
                    md2_model.triangles.size(), md2_model.frames.size());
        for (const Md2Anim& a : md2_model.anims) std::printf(" %s", a.st_name);
        std::printf("\n");
    }
    // Returns 0 only if every write and read-back succeeded; 1 means some file failed, and 2 marks
    // a usage error.
    return ok ? 0 : 1;
}
