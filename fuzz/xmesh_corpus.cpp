// Writes the seed corpus of fuzz_xmesh: text, binary and compressed X files with frames, skins,
// animations, vertex colours and the per-vertex extras, all from our own writer. Built as
// xmesh_corpus beside the fuzz targets; run it with the directory to fill:
//   build-fuzz/fuzz/xmesh_corpus fuzz/corpus/xmesh
#include <cstdio>
#include <string>
#include <vector>

#include "platform/xfile_writer.h"

using namespace platform;

namespace {

// Eight vertices and four triangles for every seed. Each flag fills one per-vertex stream with
// exactly one entry per vertex, and the texture name is passed through as given.
XMesh Quads(bool normals, bool uvs, bool colours, const std::string& texture) {
    XMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0.25f}, {2, 0, -1}, {3, 0, -1}, {3, 2, -1}, {-1.5f, 7, 3}};
    for (size_t i = 0; i < m.positions.size(); ++i) {
        if (normals) m.normals.push_back({0, 0.6f, -0.8f});
        if (uvs) m.tex_coords.push_back({float(i) / 8, 1 - float(i) / 8});
        // Colours stay opaque because i*0x102030 fits in the low 24 bits for i up to 7; i = 3
        // gives 0xFF306090.
        if (colours) m.colors.push_back(0xFF000000u | uint32_t(i * 0x102030));
    }
    // Four triangles, (0,1,2), (4,5,6), (0,2,3) and (5,6,7), with every index below the eight
    // positions.
    m.indices = {0, 1, 2, 4, 5, 6, 0, 2, 3, 5, 6, 7};
    m.face_materials = {1, 0, 1, 0};
    XMaterial a;
    a.name = "Bark";
    a.diffuse = {1, 0.5f, 0.25f, 1};
    a.power = 8;
    a.texture_file = texture;
    XMaterial b;
    b.name = "Leaves";
    b.diffuse = {0, 1, 0, 0.5f};
    m.materials = {a, b};
    return m;
}

// Bone b takes vertices b, b+2, b+4 and so on at weight 0.5. Vertices 2, 4 and 6 therefore sum to
// 1.0 across bones 0 and 2, while the rest carry 0.5.
XFileScene Skinned() {
    XFileScene scene;
    XFileMesh piece{Quads(true, true, false, "textures\\bark.tga"), Matrix{}, {}, true};
    for (int b = 0; b < 3; ++b) {
        XSkinBone bone;
        bone.frame = "Bone" + std::to_string(b);
        for (uint32_t v = uint32_t(b); v < piece.mesh.positions.size(); v += 2) {
            bone.vertices.push_back(v);
            bone.weights.push_back(0.5f);
        }
        bone.offset = MatrixTranslation(0, float(-b), 0);
        piece.bones.push_back(bone);
    }
    scene.meshes.push_back(piece);
    scene.bone_frames = {"Bone0", "Bone1", "Bone2"};
    // At 4800 ticks per second, the three-key tracks at ticks 0, 2400 and 4800 span one second.
    scene.ticks_per_second = 4800;
    for (int b = 0; b < 3; ++b) {
        XAnimation a;
        a.frame = "Bone" + std::to_string(b);
        a.keys.push_back({0, {0, 2400, 4800}, {{1, 0, 0, 0}, {0.7071f, 0, 0.7071f, 0}, {0, 0, 1, 0}}});
        a.keys.push_back({1, {0, 4800}, {{1, 1, 1}, {1, 2, 1}}});
        a.keys.push_back({2, {0, 4800}, {{0, 0, 0}, {0, 1, 0}}});
        Matrix m = MatrixTranslation(0, float(b), 0);
        a.keys.push_back({4, {0}, {std::vector<float>(&m.m[0][0], &m.m[0][0] + 16)}});
        scene.animations.push_back(a);
    }
    return scene;
}

// Each scene is written in all four forms, named after the form: dir corp and name skinned give
// corp/skinned_txt.x up to corp/skinned_bzip.x.
void Write(const std::string& dir, const std::string& name, const XFileScene& scene) {
    const struct {
        XFileForm form;
        const char* suffix;
    } forms[] = {{XFileForm::Text, "txt"}, {XFileForm::Binary, "bin"}, {XFileForm::CompressedText, "tzip"},
                 {XFileForm::CompressedBinary, "bzip"}};
    for (const auto& f : forms) {
        std::vector<uint8_t> bytes = WriteXFile(scene, f.form);
        const std::string path = dir + "/" + name + "_" + f.suffix + ".x";
        FILE* out = std::fopen(path.c_str(), "wb");
        // A file that cannot be opened or is written short is reported, and the next form is still
        // tried. An opened stream is closed either way.
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::fprintf(stderr, "cannot write %s\n", path.c_str());
        if (out) std::fclose(out);
    }
}

}  // namespace

// Five scenes in four forms make twenty files. A wrong argument count returns 2 before anything is
// written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmesh_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    XFileScene plain;
    plain.meshes.push_back({Quads(true, true, false, "bark.dds"), Matrix{}, {}, false});
    Write(dir, "plain", plain);

    XFileScene bare;
    bare.root = MatrixRotationY(0.5f);
    bare.meshes.push_back({Quads(false, false, true, ""), Matrix{}, {}, false});
    Write(dir, "coloured", bare);

    XFileScene two;
    two.meshes.push_back({Quads(true, true, false, "bark.dds"), MatrixTranslation(1, 2, 3), {}, false});
    two.meshes.push_back({Quads(false, false, false, ""), MatrixScaling(2, 2, 2), {}, true});
    Write(dir, "two_meshes", two);

    Write(dir, "skinned", Skinned());

    XFileScene deep = Skinned();
    // Twelve frame names beyond the three bones, with no skin weights or animation of their own.
    for (int i = 0; i < 12; ++i) deep.bone_frames.push_back("Chain" + std::to_string(i));
    Write(dir, "deep_frames", deep);
    return 0;
}
