#include "platform/xmesh_import.h"

#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/file_reader.h"
#include "platform/xfile_check.h"

namespace platform {

namespace {

// assimp turns X files right-handed (z negated, winding reversed, v flipped); converting back
// to left-handed undoes exactly those three. Polygons become fans as D3DX splits them.
constexpr unsigned kImportFlags = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate;

// Files beyond this are not meshes we would draw.
constexpr size_t kMaxMeshFileBytes = 128u << 20;
// A compressed file inflates to at most this many times its own size, and to at most this
// many bytes: the game's largest model is 67 KB of text, which deflate shrinks about seven
// times; a few kilobytes that claim megabytes of separators are a bomb, not a model.
constexpr size_t kMaxInflateRatio = 64;
constexpr size_t kMaxInflatedBytes = 16u << 20;

// assimp reads the bytes it is handed and nothing else: a file of another name it asks for
// (an importer looking for a sibling file) is not there, rather than opened by name.
class NoOtherFiles : public Assimp::IOSystem {
public:
    bool Exists(const char*) const override { return false; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char*, const char*) override { return nullptr; }
    void Close(Assimp::IOStream*) override {}
};

ColorValue ColorOf(const aiMaterial* m, const char* key, unsigned type, unsigned index, ColorValue fallback) {
    aiColor4D c;
    if (m->Get(key, type, index, c) == AI_SUCCESS) return {c.r, c.g, c.b, c.a};
    return fallback;
}

uint32_t Argb(const aiColor4D& c) {
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

bool Build(const aiScene* scene, XMesh* out, std::string* error) {
    XMesh mesh;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* m = scene->mMaterials[i];
        XMaterial x;
        aiString name;
        if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) x.name = name.C_Str();
        x.diffuse = ColorOf(m, AI_MATKEY_COLOR_DIFFUSE, x.diffuse);
        x.specular = ColorOf(m, AI_MATKEY_COLOR_SPECULAR, x.specular);
        x.emissive = ColorOf(m, AI_MATKEY_COLOR_EMISSIVE, x.emissive);
        float power = 0;
        if (m->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) x.power = power;
        aiString texture;
        if (m->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) x.texture_file = texture.C_Str();
        mesh.materials.push_back(std::move(x));
    }

    // Every node's meshes with the node's transform from the root; gathered per material so the
    // faces of one material form one run.
    struct Placed {
        const aiMesh* mesh;
        aiMatrix4x4 transform;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack{{scene->mRootNode, scene->mRootNode->mTransformation}};
    while (!stack.empty()) {
        auto [node, transform] = stack.back();
        stack.pop_back();
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            if (node->mMeshes[i] < scene->mNumMeshes) placed.push_back({scene->mMeshes[node->mMeshes[i]], transform});
        // Children pushed in reverse so they are visited in file order.
        for (unsigned c = node->mNumChildren; c-- > 0;)
            stack.push_back({node->mChildren[c], transform * node->mChildren[c]->mTransformation});
    }
    // A stream is kept when any mesh has it; the meshes without it get zeros (white colours),
    // and the normals they lack are marked so that only those are computed.
    bool normals = false, uvs = false, colors = false;
    for (const Placed& p : placed) {
        normals = normals || p.mesh->HasNormals();
        uvs = uvs || p.mesh->HasTextureCoords(0);
        colors = colors || p.mesh->HasVertexColors(0);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.mesh->mMaterialIndex < b.mesh->mMaterialIndex; });

    for (const Placed& p : placed) {
        const aiMesh* m = p.mesh;
        if (m->mMaterialIndex >= mesh.materials.size()) continue;
        const uint32_t base = uint32_t(mesh.positions.size());
        const bool identity = p.transform.IsIdentity();
        aiMatrix3x3 normal_matrix(p.transform);
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            aiVector3D pos = identity ? m->mVertices[v] : p.transform * m->mVertices[v];
            mesh.positions.push_back({pos.x, pos.y, pos.z});
            if (normals) {
                aiVector3D n;
                if (m->HasNormals()) n = identity ? m->mNormals[v] : normal_matrix * m->mNormals[v];
                mesh.normals.push_back({n.x, n.y, n.z});
                mesh.normal_written.push_back(m->HasNormals() ? 1 : 0);
            }
            if (uvs) {
                const bool has = m->HasTextureCoords(0);
                mesh.tex_coords.push_back(has ? Vector2{m->mTextureCoords[0][v].x, m->mTextureCoords[0][v].y} : Vector2{});
            }
            if (colors) mesh.colors.push_back(m->HasVertexColors(0) ? Argb(m->mColors[0][v]) : 0xFFFFFFFFu);
        }
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            // Points and lines left by the triangulation are not drawn as faces.
            if (face.mNumIndices != 3) continue;
            bool valid = true;
            for (unsigned k = 0; k < 3; ++k) valid = valid && face.mIndices[k] < m->mNumVertices;
            if (!valid) continue;
            for (unsigned k = 0; k < 3; ++k) mesh.indices.push_back(base + face.mIndices[k]);
            mesh.face_materials.push_back(m->mMaterialIndex);
        }
    }
    if (mesh.face_materials.empty()) {
        if (error) *error = "the file holds no triangles";
        return false;
    }
    *out = std::move(mesh);
    return true;
}

// A compressed X file ("tzip" or "bzip") inflated into its plain form ("txt " or "bin "), block
// by block with every size checked: assimp's own reader trusts the block headers.
bool InflateXFile(const uint8_t* data, size_t size, std::vector<uint8_t>* plain, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    constexpr size_t kHeader = 16, kBlock = 32768;
    if (size < kHeader + 4) return fail("truncated compressed header");
    const uint32_t total = LoadU32(data + 16);
    if (total < kHeader) return fail("bad uncompressed size");
    if (total > kMaxInflatedBytes || total > size * kMaxInflateRatio)
        return fail("the compressed file claims more bytes than a model of its size may inflate to");
    plain->assign(data, data + kHeader);
    std::memcpy(plain->data() + 8, std::memcmp(data + 8, "tzip", 4) == 0 ? "txt " : "bin ", 4);
    size_t at = kHeader + 4;
    std::vector<uint8_t> dictionary;
    while (plain->size() < total) {
        if (size - at < 6) return fail("truncated compressed block");
        const size_t raw = LoadU16(data + at);
        const size_t packed = LoadU16(data + at + 2);
        // The block's 'CK' and data must lie within the file.
        if (raw == 0 || raw > kBlock || packed < 2 || packed > size - at - 4) return fail("bad compressed block");
        if (data[at + 4] != 'C' || data[at + 5] != 'K') return fail("bad compressed block signature");
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("zlib failed");
        // Each block may refer back into the one before it.
        if (!dictionary.empty()) inflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size()));
        std::vector<uint8_t> out(raw);
        z.next_in = const_cast<Bytef*>(data + at + 6);
        z.avail_in = uInt(packed - 2);
        z.next_out = out.data();
        z.avail_out = uInt(raw);
        int r = inflate(&z, Z_FINISH);
        size_t produced = raw - z.avail_out;
        inflateEnd(&z);
        if ((r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) || produced != raw) return fail("bad compressed data");
        plain->insert(plain->end(), out.begin(), out.end());
        dictionary = std::move(out);
        at += 4 + packed;
    }
    if (plain->size() != total) return fail("compressed size mismatch");
    return true;
}

}  // namespace

bool ImportXMeshFromMemory(const void* data, size_t size, XMesh* mesh, std::string* error) {
    if (!data || size == 0 || !mesh) {
        if (error) *error = "no data";
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < 16 || std::memcmp(bytes, "xof ", 4) != 0) {
        if (error) *error = "not an X file";
        return false;
    }
    std::vector<uint8_t> plain;
    if (std::memcmp(bytes + 8, "tzip", 4) == 0 || std::memcmp(bytes + 8, "bzip", 4) == 0) {
        if (!InflateXFile(bytes, size, &plain, error)) return false;
        data = plain.data();
        size = plain.size();
    }
    // assimp trusts a mesh's counts; a file whose counts do not fit is refused first.
    if (!CheckXFileStructure(static_cast<const uint8_t*>(data), size, error)) return false;
    Assimp::Importer importer;
    importer.SetIOHandler(new NoOtherFiles);
    const aiScene* scene = importer.ReadFileFromMemory(data, size, kImportFlags, "x");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        if (error) *error = importer.GetErrorString();
        return false;
    }
    return Build(scene, mesh, error);
}

bool ImportXMesh(const std::string& path, XMesh* mesh, std::string* error) {
    std::vector<uint8_t> bytes;
    const ReadResult read = ReadFile(path, kMaxMeshFileBytes, &bytes);
    if (read != ReadResult::Ok) {
        if (error) *error = read == ReadResult::TooLarge ? "file too large" : "file not found";
        return false;
    }
    if (!ImportXMeshFromMemory(bytes.data(), bytes.size(), mesh, error)) return false;
    mesh->file_bytes = bytes.size();
    return true;
}

}  // namespace platform
