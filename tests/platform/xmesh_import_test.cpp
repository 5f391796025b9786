// X meshes through assimp come back as written, in every form of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/xfile_check.h"
#include "platform/xfile_writer.h"
#include "platform/xmesh_import.h"
#include "support/heap_meter.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Two quads and a triangle over three materials; the faces' materials are interleaved so the
// grouping by material shows.
XMesh Fixture(bool normals) {
    XMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0.25f}, {2, 0, -1}, {3, 0, -1}, {3, 2, -1}, {-1.5f, 7, 3}};
    m.tex_coords = {{0, 0}, {1, 0}, {1, 1}, {0, 0.25f}, {0.5f, 0.5f}, {0.75f, 0}, {0.125f, 1}, {0.3f, 0.7f}};
    // Every vertex gets the same normal, a unit vector since 0.6² + 0.8² = 1, so a test can read
    // any vertex's normal after the importer has reordered vertices.
    if (normals)
        for (size_t i = 0; i < m.positions.size(); ++i) m.normals.push_back({0, 0.6f, -0.8f});
    // Four triangles of three indices each, so FaceCount() is 4; faces 0 and 2 share corners 0 and
    // 2, and faces 1 and 3 share corners 5 and 6.
    m.indices = {0, 1, 2, 4, 5, 6, 0, 2, 3, 5, 6, 7};
    // One material per face. Face 0 uses material 1, face 1 uses 0, face 2 uses 1 and face 3 uses
    // 2, so grouping by material gives the face order 1, 0, 2, 3.
    m.face_materials = {1, 0, 1, 2};
    XMaterial a;
    a.name = "Bark";
    a.diffuse = {1, 0.5f, 0.25f, 1};
    a.power = 8;
    a.specular = {0.5f, 0.5f, 0.5f, 1};
    // A backslash in the path: ExpectSameMesh compares texture_file exactly, so the name has to
    // come back unchanged.
    a.texture_file = "textures\\bark.tga";
    XMaterial b;
    b.name = "Leaves";
    // Leaves alone has half alpha and an emissive colour, Bark alone a power and specular, and
    // Plain only a diffuse, so the materials differ in channels ExpectSameMesh reads.
    b.diffuse = {0, 1, 0, 0.5f};
    b.emissive = {0.1f, 0.2f, 0.3f, 1};
    b.texture_file = "leaves.dds";
    XMaterial c;
    c.name = "Plain";
    c.diffuse = {0.2f, 0.2f, 0.2f, 1};
    m.materials = {a, b, c};
    return m;
}

// The faces of the fixture, grouped by material in order: per corner (position, uv).
struct Corner {
    // Each corner also carries its normal. A mesh lacking normals or uvs gets zero vectors there,
    // so two meshes that both lack them still compare equal.
    Vector3 p, n;
    Vector2 uv;
};
// Lists the faces material by material, each group in file order; for the fixture that gives faces
// 1, 0, 2, 3. A face whose material is not below materials.size() is left out. Comparing these
// lists rather than raw indices lets the importer renumber or duplicate vertices.
std::vector<std::vector<Corner>> FacesByMaterial(const XMesh& m) {
    std::vector<std::vector<Corner>> out;
    for (uint32_t mat = 0; mat < m.materials.size(); ++mat)
        for (size_t f = 0; f < m.FaceCount(); ++f) {
            if (m.face_materials[f] != mat) continue;
            std::vector<Corner> face;
            for (int k = 0; k < 3; ++k) {
                uint32_t i = m.indices[f * 3 + k];
                face.push_back({m.positions[i], m.HasNormals() ? m.normals[i] : Vector3{}, m.HasTexCoords() ? m.tex_coords[i] : Vector2{}});
            }
            out.push_back(face);
        }
    return out;
}

// offset is added to every wanted position, for files written under a translated frame. Only some
// colour channels of each material are compared.
void ExpectSameMesh(const XMesh& got, const XMesh& want, const Vector3& offset = {}) {
    // ASSERT rather than EXPECT: a count mismatch stops here, before the loop indexes
    // got.materials past its end.
    ASSERT_EQ(got.materials.size(), want.materials.size());
    for (size_t i = 0; i < want.materials.size(); ++i) {
        EXPECT_EQ(got.materials[i].texture_file, want.materials[i].texture_file) << i;
        EXPECT_FLOAT_EQ(got.materials[i].diffuse.r, want.materials[i].diffuse.r) << i;
        EXPECT_FLOAT_EQ(got.materials[i].diffuse.g, want.materials[i].diffuse.g) << i;
        EXPECT_FLOAT_EQ(got.materials[i].diffuse.a, want.materials[i].diffuse.a) << i;
        EXPECT_FLOAT_EQ(got.materials[i].power, want.materials[i].power) << i;
        EXPECT_FLOAT_EQ(got.materials[i].specular.r, want.materials[i].specular.r) << i;
        EXPECT_FLOAT_EQ(got.materials[i].emissive.b, want.materials[i].emissive.b) << i;
    }
    // Faces come grouped by material, in material order.
    EXPECT_TRUE(std::is_sorted(got.face_materials.begin(), got.face_materials.end()));
    EXPECT_EQ(got.HasNormals(), want.HasNormals());
    EXPECT_EQ(got.HasTexCoords(), want.HasTexCoords());
    auto g = FacesByMaterial(got), w = FacesByMaterial(want);
    // The face counts must match before g is indexed by w's positions; every inner list has
    // exactly three corners, as FacesByMaterial builds them.
    ASSERT_EQ(g.size(), w.size());
    for (size_t f = 0; f < w.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            // Exact comparison: the fixture's coordinates plus the translation used below give
            // floats held exactly, e.g. -1.5 + 10 = 8.5 and 0.25 + 0.5 = 0.75.
            EXPECT_EQ(g[f][k].p, w[f][k].p + offset) << "face " << f << " corner " << k;
            EXPECT_EQ(g[f][k].n, w[f][k].n) << "face " << f << " corner " << k;
            EXPECT_EQ(g[f][k].uv.x, w[f][k].uv.x) << "face " << f << " corner " << k;
            EXPECT_EQ(g[f][k].uv.y, w[f][k].uv.y) << "face " << f << " corner " << k;
        }
}

}  // namespace

// Round trip through each of the four listed forms; each must give back the fixture with its
// normals.
TEST(XMeshImport, EveryFormGivesTheMeshAsWritten) {
    const XMesh want = Fixture(true);
    for (XFileForm form : {XFileForm::Text, XFileForm::Binary, XFileForm::CompressedText, XFileForm::CompressedBinary}) {
        // Puts the form, as a number, into any failure reported inside the loop.
        SCOPED_TRACE(int(form));
        std::vector<uint8_t> file = WriteXFile(want, form);
        XMesh got;
        std::string error;
        // ASSERT ends the whole test at the first form that fails to load, printing the importer's
        // error text.
        ASSERT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << error;
        ExpectSameMesh(got, want);
    }
}

TEST(XMeshImport, FrameTransformsAndMissingNormals) {
    const XMesh want = Fixture(false);
    // The mesh sits under a frame translated by (10, -2, 0.5), and the imported positions must
    // include it, which is why ExpectSameMesh gets that offset.
    std::vector<uint8_t> file = WriteXFile(want, XFileForm::Text, MatrixTranslation(10, -2, 0.5f));
    XMesh got;
    ASSERT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got));
    // Fixture(false) writes no normals, and none may appear on import.
    EXPECT_FALSE(got.HasNormals());
    ExpectSameMesh(got, want, {10, -2, 0.5f});

    // A rotation turns normals with the positions.
    XMesh lit = Fixture(true);
    // A quarter turn about y, in binary form this time, with normals present.
    file = WriteXFile(lit, XFileForm::Binary, MatrixRotationY(kPi / 2));
    ASSERT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got));
    // All the fixture's normals are equal, so normals[0] is the turned normal whichever vertex the
    // importer puts first.
    Vector3 n = got.normals[0];
    // y stays 0.6; the -0.8 in z moves into x and the zero x gives z = 0.
    EXPECT_NEAR(n.x, -0.8f, 1e-5f);  // (0, 0.6, -0.8) turned a quarter about y
    EXPECT_NEAR(n.y, 0.6f, 1e-5f);
    EXPECT_NEAR(n.z, 0.0f, 1e-5f);
}

// The single four-cornered face must come back as the fan (0, 1, 2), (0, 2, 3) from its first
// corner, both triangles keeping the polygon's corner order.
TEST(XMeshImport, PolygonsSplitIntoFansKeepingTheWinding) {
    const char* text =
        "xof 0303txt 0032\n"
        "Mesh Quad {\n 4;\n 0;0;0;,\n 1;0;0;,\n 1;1;0;,\n 0;1;0;;\n 1;\n 4;0,1,2,3;;\n"
        " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
    XMesh got;
    std::string error;
    ASSERT_TRUE(ImportXMeshFromMemory(text, std::strlen(text), &got, &error)) << error;
    ASSERT_EQ(got.FaceCount(), 2u);
    // Resolves face f's corner k to its position, so the check holds however the importer numbers
    // vertices.
    auto corner = [&](size_t f, int k) { return got.positions[got.indices[f * 3 + k]]; };
    EXPECT_EQ(corner(0, 0), (Vector3{0, 0, 0}));
    EXPECT_EQ(corner(0, 1), (Vector3{1, 0, 0}));
    EXPECT_EQ(corner(0, 2), (Vector3{1, 1, 0}));
    EXPECT_EQ(corner(1, 0), (Vector3{0, 0, 0}));
    EXPECT_EQ(corner(1, 1), (Vector3{1, 1, 0}));
    EXPECT_EQ(corner(1, 2), (Vector3{0, 1, 0}));
}

TEST(XMeshImport, BadFilesAreRefused) {
    XMesh got;
    std::string error;
    // The 33 bytes are the whole literal: 17 for the header line and 16 for a mesh cut off after
    // its first coordinates.
    EXPECT_FALSE(ImportXMeshFromMemory("xof 0303txt 0032\nMesh { 3; 0;0;0;", 33, &got, &error));
    EXPECT_FALSE(error.empty());
    // A valid compressed binary file cut to half its length must fail too.
    std::vector<uint8_t> file = WriteXFile(Fixture(true), XFileForm::CompressedBinary);
    file.resize(file.size() / 2);
    EXPECT_FALSE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error));
    // A path that does not exist fails through the file-reading entry point.
    EXPECT_FALSE(ImportXMesh("/nonexistent/model.x", &got, &error));
    // A mesh that declares no vertices yet has a face (assimp would read through null).
    const char* empty = "xof 0303txt 0032\nMesh{0;1;1;0;}";
    // Text form: zero vertices declared but one face.
    EXPECT_FALSE(ImportXMeshFromMemory(empty, std::strlen(empty), &got, &error));
    XMesh none = Fixture(false);
    // Only positions and uvs are cleared. Indices and face materials stay, so the binary file
    // declares faces over vertices it lacks.
    none.positions.clear();
    none.tex_coords.clear();
    std::vector<uint8_t> binary = WriteXFile(none, XFileForm::Binary);
    EXPECT_FALSE(ImportXMeshFromMemory(binary.data(), binary.size(), &got, &error));

    TempDir dir;
    std::vector<uint8_t> good = WriteXFile(Fixture(true), XFileForm::Text);
    // Written as Tree.X but opened below as tree.x: the import has to find the file despite the
    // different case.
    dir.Write("Tree.X", std::string(good.begin(), good.end()));
    EXPECT_TRUE(ImportXMesh(dir.File("tree.x"), &got, &error)) << error;
    // The fixture's four faces.
    EXPECT_EQ(got.FaceCount(), 4u);
}

TEST(XMeshImport, MeshesWhoseCountsDoNotFitAreRefused) {
    // The material the cases refer to as {M}, so each case is refused for its own fault.
    const std::string head = "xof 0303txt 0032\nMaterial M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
    // An inline list giving the single face material 0. It is added to cases whose fault lies
    // elsewhere, so a missing material list is never the reason they are refused.
    const std::string material = " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n";
    // what labels the case in failure messages; body follows the header with its top-level
    // material M.
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"no vertices", "Mesh{0;1;1;0;}"},
        {"index beyond the vertices", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,3;;" + material + "}"},
        {"fewer vertices than declared", "Mesh{4;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;}"},
        {"material list longer than the faces", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 2; 0,0;; {M} } }"},
        {"face material beyond the materials", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 4;; {M} } }"},
        {"materials missing", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 2; 1; 1;; {M} } }"},
        {"normal faces differ", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }" + material + "}"},
        {"normal index beyond the normals", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }" + material + "}"},
        {"texture coordinates short", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; }" + material + "}"},
        {"unclosed", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;"},
        {"a stray number in the material list", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;4 {M} } }"},
        {"a stray name in the material list", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;; junk {M} } }"},
        {"more numbers than the mesh declares", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;7;" + material + "}"},
        {"a reference to a material the file lacks", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;; {Other} } }"},
        // assimp takes a comma there for unknown data and skips the reference after it.
        {"a comma before the materials", "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;;, {M} } }"},
    };
    // Each case must fail and leave an error message.
    for (const Case& c : cases) {
        std::string file = head + c.body;
        XMesh got;
        std::string error;
        EXPECT_FALSE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The same shapes written consistently load.
    std::string good = head + "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }" +
                       " MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }" + material + "}";
    XMesh got;
    std::string error;
    // The consistent file: one normal used by all three corners, three uvs for three vertices, and
    // the inline material list.
    EXPECT_TRUE(ImportXMeshFromMemory(good.data(), good.size(), &got, &error)) << error;
    const std::string by_reference = head + "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;; {M} } }";
    // A reference to the head's M loads, so the {M} cases above fail for their own fault.
    EXPECT_TRUE(ImportXMeshFromMemory(by_reference.data(), by_reference.size(), &got, &error)) << error;
    const std::string extra_semicolons = head + "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;;; ; {M} } }";
    // Extra separators after the face indices, before the reference, are accepted, unlike the
    // stray number, name or comma.
    EXPECT_TRUE(ImportXMeshFromMemory(extra_semicolons.data(), extra_semicolons.size(), &got, &error)) << error;
}

TEST(XMeshImport, CompressedBlocksThatOverrunTheFileAreRefused) {
    std::vector<uint8_t> file = WriteXFile(Fixture(true), XFileForm::CompressedText);
    // The first block's compressed size (after the 16-byte header and the 4-byte total) made
    // larger than what follows, by one and by two bytes: the read must stop at the file's end.
    for (uint32_t extra : {1u, 2u, 3u, 1000u}) {
        std::vector<uint8_t> bad = file;
        // Bytes 22 and 23 are read as a 16-bit size, low byte first. Only two bytes are written
        // back, so any carry past 16 bits is dropped: 0xFFFF + 1 would wrap to 0.
        uint32_t packed = uint32_t(bad[22]) | (uint32_t(bad[23]) << 8);
        packed += extra;
        bad[22] = uint8_t(packed);
        bad[23] = uint8_t(packed >> 8);
        XMesh got;
        std::string error;
        EXPECT_FALSE(ImportXMeshFromMemory(bad.data(), bad.size(), &got, &error)) << extra;
    }
    // Every truncation of a compressed file is refused.
    for (size_t len = 16; len < file.size(); len += 7) {
        // Lengths 16, 23, 30 and so on below the file's size, each a prefix of a valid file; the
        // step of 7 cuts at many positions within headers and blocks.
        std::vector<uint8_t> part(file.begin(), file.begin() + len);
        XMesh got;
        // No error string is passed: only the refusal is checked.
        EXPECT_FALSE(ImportXMeshFromMemory(part.data(), part.size(), &got)) << len;
    }
}

TEST(XMeshImport, TemplateDeclarationsAreNotMistakenForMeshes) {
    std::vector<uint8_t> body = WriteXFile(Fixture(true), XFileForm::Text);
    std::string file(body.begin(), body.end());
    // Declarations named Mesh and MeshMaterialList, with their identifiers and members, as a text
    // file may carry them.
    const std::string templates =
        "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
        " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
        "template MeshMaterialList {\n <F6F23F42-7686-11cf-8F52-0040333594A3>\n DWORD nMaterials;\n"
        " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n [Material]\n}\n";
    // Inserted just after the first newline, that is right after the xof header line and before
    // the writer's data; the same mesh must still load.
    file.insert(file.find('\n') + 1, templates);
    XMesh got;
    std::string error;
    ASSERT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << error;
    ExpectSameMesh(got, Fixture(true));
}

namespace {

// Copies the matrix's 16 floats, starting at m[0][0] and running row after row, as the values of a
// matrix key.
std::vector<float> MatrixFloatsOf(const Matrix& m) {
    return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

// The fixture as a skinned, animated model: two bone frames, weights on every vertex, an
// animation set with a key of every type.
XFileScene SkinnedScene() {
    XFileScene scene;
    XFileMesh piece{Fixture(true), Matrix{}, {}, true};
    // Eight for the fixture; each bone weights every vertex.
    const uint32_t vertices = uint32_t(piece.mesh.positions.size());
    for (int b = 0; b < 2; ++b) {
        XSkinBone bone;
        bone.frame = "Bone" + std::to_string(b);
        for (uint32_t v = 0; v < vertices; ++v) {
            bone.vertices.push_back(v);
            // 0.75 on Bone0 and 0.25 on Bone1, so each vertex's weights sum to 1.
            bone.weights.push_back(b == 0 ? 0.75f : 0.25f);
        }
        // Bone0's offset is a zero translation, and Bone1's moves down by one.
        bone.offset = MatrixTranslation(0, float(-b), 0);
        piece.bones.push_back(bone);
    }
    scene.meshes.push_back(piece);
    // These names match the bones' frame fields, so the weights refer to frames the file holds.
    scene.bone_frames = {"Bone0", "Bone1"};
    // At 4800 ticks per second, the keys at tick 4800 fall one second in.
    scene.ticks_per_second = 4800;
    XAnimation walk;
    walk.frame = "Bone1";
    // Each key has a number, a list of ticks and one value list per tick; this one holds two
    // four-value lists at ticks 0 and 4800.
    walk.keys.push_back({0, {0, 4800}, {{1, 0, 0, 0}, {0.7071f, 0, 0.7071f, 0}}});
    // Three values per tick, going from (1, 1, 1) to (1, 2, 1).
    walk.keys.push_back({1, {0, 4800}, {{1, 1, 1}, {1, 2, 1}}});
    walk.keys.push_back({2, {0, 4800}, {{0, 0, 0}, {0, 1, 0}}});
    // Number 4, a single tick 0 with 16 matrix floats; together with 0, 1 and 2 above, these are
    // the key kinds the comment calls every type.
    walk.keys.push_back({4, {0}, {MatrixFloatsOf(MatrixTranslation(0, 1, 0))}});
    scene.animations.push_back(walk);
    return scene;
}

}  // namespace

TEST(XMeshImport, SkinnedAndAnimatedFilesLoadInEveryForm) {
    for (XFileForm form : {XFileForm::Text, XFileForm::Binary, XFileForm::CompressedText, XFileForm::CompressedBinary}) {
        SCOPED_TRACE(int(form));
        std::vector<uint8_t> file = WriteXFile(SkinnedScene(), form);
        XMesh got;
        std::string error;
        ASSERT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << error;
        // The reference is the plain fixture: bones and animation must leave the imported mesh's
        // data as written.
        ExpectSameMesh(got, Fixture(true));
    }
}

TEST(XMeshImport, SkinWeightsBeyondTheVerticesAreRefused) {
    // assimp spreads the weights over an array of the mesh's vertices by the index as written.
    for (XFileForm form : {XFileForm::Text, XFileForm::Binary}) {
        SCOPED_TRACE(int(form));
        XFileScene scene = SkinnedScene();
        // Vertex 3 of Bone1 becomes 0x40000000 = 1,073,741,824, far past the eight vertices; only
        // the uncompressed forms are tried.
        scene.meshes[0].bones[1].vertices[3] = 0x40000000;
        std::vector<uint8_t> file = WriteXFile(scene, form);
        XMesh got;
        std::string error;
        EXPECT_FALSE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(XMeshImport, EveryObjectWithCountsIsChecked) {
    const std::string head = "xof 0303txt 0032\n";
    const std::string material = " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n";
    // The sixteen values of an identity matrix, closed by the double separator, used as a
    // SkinWeights offset.
    const std::string identity = "1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;1;;";
    // Wraps a one-face, three-vertex mesh in frame F, so SkinWeights naming "F" and animations
    // referring to {F} find a frame that exists; the children go before the inline material list.
    auto mesh = [&](const std::string& children) {
        return "Frame F {\nMesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;\n" + children + material + "}\n}\n";
    };
    // An animation set with one animation on frame F, holding the single key given.
    auto animation = [&](const std::string& key) {
        return mesh("") + "AnimationSet { Animation { {F} AnimationKey { " + key + " } } }\n";
    };
    std::string deep;
    // 300 nested unnamed frames around one mesh form the frames-too-deep case.
    for (int i = 0; i < 300; ++i) deep += "Frame {\n";
    deep += mesh("");
    for (int i = 0; i < 300; ++i) deep += "}\n";
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"skin weight beyond the vertices", mesh("SkinWeights { \"F\"; 1; 3; 1.0; " + identity + " }\n")},
        {"skin weights short of their count", mesh("SkinWeights { \"F\"; 2; 0, 1; 1.0; " + identity + " }\n")},
        {"skin weights without their frame", mesh("SkinWeights { 1; 0; 1.0; " + identity + " }\n")},
        {"skin header short", mesh("XSkinMeshHeader { 1; 1; }\n")},
        {"duplication index beyond the originals", mesh("VertexDuplicationIndices { 3; 2; 0, 1, 2; }\n")},
        {"duplication indices not one per vertex", mesh("VertexDuplicationIndices { 2; 2; 0, 1; }\n")},
        {"FVF data not per vertex", mesh("FVFData { 256; 4; 0, 0, 0, 0; }\n")},
        {"declaration data not what the elements need", mesh("DeclData { 1; 1;0;5;0;; 4; 0, 0, 0, 0; }\n")},
        {"declaration element of no type", mesh("DeclData { 1; 40;0;5;0;; 0; }\n")},
        {"material short of its colours", "Material M { 1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" + mesh("")},
        {"frame transform short", "Frame G { FrameTransformMatrix { 1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;; } }\n" + mesh("")},
        {"rotation key of three values", animation("0; 1; 0; 3; 1.0, 0.0, 0.0;;;")},
        {"unknown key type", animation("7; 0;")},
        {"more keys than declared", animation("2; 1; 0; 3; 0.0, 0.0, 0.0;;, 10; 3; 0.0, 0.0, 0.0;;;")},
        {"animation ticks twice", "AnimTicksPerSecond { 4800; 1; }\n" + mesh("")},
        {"frames nested too deep", deep},
        // assimp reads "0,5" where it expects a float as one number, 0.5.
        {"a decimal comma in a coordinate", "Mesh{3;0,5;0;,1;0;0;,0;1;0;;1;3;0,1,2;;" + material + "}"},
        {"a string that reads as a brace", mesh(" MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a}b\"; } } }\n")},
    };
    // Each case must be refused with a message.
    for (const Case& c : cases) {
        std::string file = head + c.body;
        XMesh got;
        std::string error;
        EXPECT_FALSE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The same objects written consistently load.
    const std::string good = head +
                             mesh("SkinWeights { \"F\"; 1; 2; 1.0; " + identity + " }\nXSkinMeshHeader { 1; 1; 1; }\n" +
                                  "VertexDuplicationIndices { 3; 3; 0, 1, 2; }\nFVFData { 256; 6; 0, 0, 0, 0, 0, 0; }\n" +
                                  "DeclData { 1; 1;0;5;0;; 6; 0, 0, 0, 0, 0, 0; }\n") +
                             "AnimationSet { Animation { {F} AnimationKey { 2; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }\n";
    XMesh got;
    std::string error;
    // Each object's counts fit here: one weight on vertex 2 of 3, a three-value skin header, three
    // duplication indices below 3, six FVF values and six declaration values where the bad cases
    // had four, and a key numbered 2 with one three-value entry.
    EXPECT_TRUE(ImportXMeshFromMemory(good.data(), good.size(), &got, &error)) << error;
}

TEST(XMeshImport, BinaryNumbersAreReadAsAssimpReadsThem) {
    const std::vector<uint8_t> file = WriteXFile(SkinnedScene(), XFileForm::Binary);
    // Returns where the pattern first matches; a missing pattern is reported as a failure and
    // yields file.size().
    auto find = [&](const std::vector<uint8_t>& pattern) {
        auto at = std::search(file.begin(), file.end(), pattern.begin(), pattern.end());
        EXPECT_NE(at, file.end());
        return size_t(at - file.begin());
    };
    XMesh got;
    std::string error;
    // The vertex count as a one-element float list: assimp would take its bits, 0x41000000,
    // for the count.
    {
        std::vector<uint8_t> bad = file;
        // at is the match's seventh byte, the 6, which becomes 7. The four bytes at at + 6 held
        // the integer 8, the fixture's vertex count, and receive the float 8 instead.
        const size_t at = find({'B', 'o', 'd', 'y', 10, 0, 6, 0, 1, 0, 0, 0, 8, 0, 0, 0}) + 6;
        const float eight = 8;
        bad[at] = 7;
        std::memcpy(&bad[at + 6], &eight, 4);
        EXPECT_FALSE(ImportXMeshFromMemory(bad.data(), bad.size(), &got, &error));
    }
    // A string whose separator is missing: assimp steps over the two bytes after it anyway.
    {
        std::vector<uint8_t> bad = file;
        const std::string name = "textures\\bark.tga";
        std::vector<uint8_t> pattern(name.begin(), name.end());
        pattern.insert(pattern.end(), {20, 0});
        // at is the first byte after the texture name, the 20 the pattern requires there.
        const size_t at = find(pattern) + name.size();
        bad[at] = 11;  // a closing brace
        EXPECT_FALSE(ImportXMeshFromMemory(bad.data(), bad.size(), &got, &error));
    }
    // The untouched file loads, so each refusal above comes from its edited bytes.
    EXPECT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << error;
}

TEST(XMeshImport, DataAssimpSkipsCannotCarryItPastItsObject) {
    // assimp skips an unknown name up to the next opening brace, wherever that is: here past the
    // mesh's end (as braces count), into a material list whose only material it skips too, and
    // it then reads the list's face indices into materials it has none of. Found by fuzz_xmesh.
    const std::string material = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
    const std::string cases[] = {
        "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;\n Junk; }\n FVFData { 256; 0; }\n MeshMaterialList { 1; 1; 0;; Junk " + material + " } }\n",
        "Frame { Junk; } Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; MeshMaterialList { 1; 1; 0;; " + material + " } } }\n",
        // One separator more than the mesh's last face takes is unknown data, too.
        "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;;}\n",
        "template T { <0> { } Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;; } }\n",
    };
    for (const std::string& body : cases) {
        const std::string file = "xof 0303txt 0032\n" + body;
        XMesh got;
        std::string error;
        EXPECT_FALSE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << body;
    }
}

TEST(XMeshImport, CompressedFilesInflateToAtMostAFixedMultipleOfThemselves) {
    // The exact message both refusals below must produce.
    const char* refusal = "the compressed file claims more bytes than a model of its size may inflate to";
    // 4 MB of separators in a few kilobytes: the bomb is refused before it is inflated.
    const std::vector<uint8_t> bomb = WriteCompressedXText(std::string(4u << 20, ';'));
    ASSERT_LT(bomb.size(), 16u * 1024);
    XMesh got;
    std::string error;
    size_t peak = 0;
    {
        // The meter measures only while it lives, so the peak is read before the scope closes.
        HeapMeter meter;
        EXPECT_FALSE(ImportXMeshFromMemory(bomb.data(), bomb.size(), &got, &error));
        peak = meter.PeakBytes();
    }
    EXPECT_EQ(error, refusal);
    if (HeapMeter::Available()) {
        // 64 KiB is a sixty-fourth of the 4 MiB the bomb would inflate to, so a peak under it
        // means the data was not inflated.
        EXPECT_LT(peak, 64u * 1024);
    }
    // A whole mesh, though it shrinks well, is within the bound, however it is packed.
    XMesh big = Fixture(true);
    for (int copy = 0; copy < 200; ++copy) {
        const XMesh one = Fixture(true);
        // Each copy's indices are shifted by the vertex count so far, e.g. 8 for the first copy,
        // so they point at that copy's own vertices.
        const uint32_t base = uint32_t(big.positions.size());
        big.positions.insert(big.positions.end(), one.positions.begin(), one.positions.end());
        big.normals.insert(big.normals.end(), one.normals.begin(), one.normals.end());
        // normal_written is copied alongside the normals, like the other per-vertex arrays.
        big.normal_written.insert(big.normal_written.end(), one.normal_written.begin(), one.normal_written.end());
        big.tex_coords.insert(big.tex_coords.end(), one.tex_coords.begin(), one.tex_coords.end());
        for (uint32_t index : one.indices) big.indices.push_back(base + index);
        big.face_materials.insert(big.face_materials.end(), one.face_materials.begin(), one.face_materials.end());
    }
    const std::vector<uint8_t> file = WriteXFile(big, XFileForm::CompressedText);
    // Cleared because the bomb left the refusal message in error.
    error.clear();
    EXPECT_TRUE(ImportXMeshFromMemory(file.data(), file.size(), &got, &error)) << error;
    // The claimed size past the absolute bound is refused whatever the file's size.
    std::vector<uint8_t> claims = file;
    // 16 MiB plus one is 16,777,217. It is written low byte first into bytes 16 to 19, the claimed
    // total after the 16-byte header.
    const uint32_t total = (16u << 20) + 1;
    for (int i = 0; i < 4; ++i) claims[16 + i] = uint8_t(total >> (8 * i));
    // Padded with zeros to at least 16,777,217 / 64 + 1024 = 263,168 bytes. That keeps the claim
    // below 64 times the file's size, so only the absolute bound can refuse it.
    claims.resize(std::max<size_t>(claims.size(), total / 64 + 1024));
    EXPECT_FALSE(ImportXMeshFromMemory(claims.data(), claims.size(), &got, &error));
    EXPECT_EQ(error, refusal);
}

TEST(XMeshImport, TheStructureCheckHoldsASmallMultipleOfTheText) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap is measured only in sanitized builds";
    // One token for each byte: the most tokens a text can hold.
    const std::string text = "xof 0303txt 0032\n" + std::string(1u << 20, ';');
    size_t peak = 0;
    {
        HeapMeter meter;
        std::string error;
        // The result is not checked; only the memory used while checking is.
        CheckXFileStructure(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &error);
        peak = meter.PeakBytes();
    }
    // For this text the bound is 16 × 1,048,593 + 65,536 = 16,843,024 bytes, about 16 bytes per
    // token.
    EXPECT_LE(peak, 16 * text.size() + 64 * 1024);
}
