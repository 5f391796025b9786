/*
 * Builds an X file from a scene in text or binary form, optionally compressed. BodyOf walks the
 * scene's frames, meshes, materials, skin data and animations into a Body, which appends every
 * object to one growing string, either as text or as binary tokens. Open and Close must be called
 * in pairs, since nesting is carried only by the braces or by tokens 10 and 11. WriteXFile puts
 * the 16-byte "xof" header in front of the body, or passes the body to Compress for the zip forms.
 * The mesh overload wraps a single mesh into a scene.
 */
#include "platform/xfile_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

// The body of an X file as a sequence of objects; one builder writes both encodings.
class Body {
public:
    // The encoding is fixed when the builder is made, and every later call writes in that
    // encoding.
    explicit Body(bool binary) : binary_(binary) {}

    // Binary writes a name token for the type, another for a non-empty name, then token 10 where
    // text writes "{". An empty name is left out in both encodings.
    void Open(const char* type, const std::string& name) {
        if (binary_) {
            Name(type);
            if (!name.empty()) Name(name.c_str());
            Token(10);
        } else {
            text_ += type;
            if (!name.empty()) text_ += " " + name;
            text_ += " {\n";
        }
    }
    void Close() {
        if (binary_) Token(11);
        else text_ += "}\n";
    }
    // A reference to a frame declared elsewhere, such as "{Root}" in text.
    void Reference(const std::string& name) {
        if (binary_) {
            Token(10);
            Name(name.c_str());
            Token(11);
        } else {
            text_ += "{" + name + "}\n";
        }
    }
    // A run of integers (text: each ends with ';', lists end their items with ',' and ';').
    void Ints(const std::vector<uint32_t>& v) {
        // In binary each call becomes its own integer-list token (6), followed by the count and
        // the dwords. Two Ints calls therefore give two lists, not one.
        if (binary_) {
            Token(6);
            Dword(uint32_t(v.size()));
            for (uint32_t x : v) Dword(x);
        } else {
            for (uint32_t x : v) text_ += std::to_string(x) + ";\n";
        }
    }
    // A one-element list. In text, 7 gives "7;\n".
    void Int(uint32_t v) { Ints({v}); }
    // Records of `width` numbers each, as an array of the template (text: ';' inside a record,
    // ',' between records, ';' after the last).
    void FloatRecords(const std::vector<float>& v, size_t width) {
        // In binary the count is the number of floats, not of records, so width is ignored there.
        if (binary_) {
            Token(7);
            Dword(uint32_t(v.size()));
            for (float f : v) Raw(&f, 4);
            return;
        }
        // A width of 0 writes nothing, and values past the last whole record are dropped. For
        // example, {1,2,3,4,5,6} with width 3 gives "1;2;3;,\n4;5;6;;\n".
        size_t records = width ? v.size() / width : 0;
        for (size_t r = 0; r < records; ++r) {
            for (size_t k = 0; k < width; ++k) text_ += Num(v[r * width + k]) + ";";
            text_ += r + 1 < records ? ",\n" : ";\n";
        }
    }
    // Integer arrays of records (face lists): "n;a,b,c;," ...
    void FaceRecords(const std::vector<std::vector<uint32_t>>& faces) {
        // In binary the faces are flattened into one list, each face as its size followed by its
        // indices. Two triangles give 8 dwords.
        if (binary_) {
            std::vector<uint32_t> flat;
            for (const auto& f : faces) {
                flat.push_back(uint32_t(f.size()));
                flat.insert(flat.end(), f.begin(), f.end());
            }
            Token(6);
            Dword(uint32_t(flat.size()));
            for (uint32_t x : flat) Dword(x);
            return;
        }
        // Faces {0,1,2} and {2,1,3} give "3;0,1,2;,\n3;2,1,3;;\n".
        for (size_t i = 0; i < faces.size(); ++i) {
            text_ += std::to_string(faces[i].size()) + ";";
            for (size_t k = 0; k < faces[i].size(); ++k) text_ += std::to_string(faces[i][k]) + (k + 1 < faces[i].size() ? "," : "");
            text_ += i + 1 < faces.size() ? ";,\n" : ";;\n";
        }
    }
    void IntArray(const std::vector<uint32_t>& v) {
        // An empty vector writes nothing in either encoding; binary emits no empty list token.
        if (binary_) {
            if (!v.empty()) Ints(v);
            return;
        }
        for (size_t i = 0; i < v.size(); ++i) text_ += std::to_string(v[i]) + (i + 1 < v.size() ? ",\n" : ";\n");
    }
    // A member that is a structure of floats (colour, matrix): text ends it with ";;".
    void FloatStruct(const std::vector<float>& v) {
        // In binary the structure is one float list whose width is its whole size.
        if (binary_) {
            FloatRecords(v, v.size());
            return;
        }
        // {1,0,0,1} gives "1;0;0;1;;\n".
        for (size_t i = 0; i < v.size(); ++i) text_ += Num(v[i]) + (i + 1 < v.size() ? ";" : ";;\n");
    }
    void Float(float f) {
        if (binary_) FloatRecords({f}, 1);
        else text_ += Num(f) + ";\n";
    }
    // Binary writes token 2, the byte length and the raw bytes with no terminator, then token 20.
    void String(const std::string& s) {
        if (binary_) {
            Token(2);
            Dword(uint32_t(s.size()));
            Raw(s.data(), s.size());
            Token(20);
        } else {
            std::string escaped;
            // Backslashes are doubled, so a\b is written as "a\\b".
            for (char c : s) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
            text_ += "\"" + escaped + "\";\n";
        }
    }
    // A flat array of floats (text: ',' between, ';' after the last). The space after each comma
    // keeps "1,5" from reading as one number with a decimal comma.
    void FloatArray(const std::vector<float>& v) {
        // Empty input writes nothing in binary as well as in text.
        if (binary_) {
            if (!v.empty()) FloatRecords(v, v.size());
            return;
        }
        for (size_t i = 0; i < v.size(); ++i) text_ += Num(v[i]) + (i + 1 < v.size() ? ", " : ";\n");
    }
    // A structure of integers (text: ';' after each member and one more after the structure).
    void IntStruct(const std::vector<uint32_t>& v) {
        // Binary output is the same as Ints. {1,0,5,0} in text gives "1;0;5;0;;\n".
        if (binary_) {
            Ints(v);
            return;
        }
        for (uint32_t x : v) text_ += std::to_string(x) + ";";
        text_ += ";\n";
    }
    // One record of an array of {index; colour} (text: ',' between records, ';' after the last).
    void IndexedRecord(uint32_t index, const std::vector<float>& values, bool last) {
        // Binary splits the record into a one-integer list for the index and a float list for the
        // values. The last record in text reads "3;1;0;0;1;;\n".
        if (binary_) {
            Ints({index});
            FloatRecords(values, values.size());
            return;
        }
        text_ += std::to_string(index) + ";";
        for (float f : values) text_ += Num(f) + ";";
        text_ += last ? ";;\n" : ";,\n";
    }
    // One key of an animation: its time, the number of values and the values.
    void TimedKey(uint32_t time, const std::vector<float>& values, bool last) {
        // Binary writes the time and count as one two-integer list, then a float list only if
        // there are values. Time 10 with {0,1,0} as the last key gives "10;3;0, 1, 0;;\n".
        if (binary_) {
            Ints({time, uint32_t(values.size())});
            if (!values.empty()) FloatRecords(values, values.size());
            return;
        }
        text_ += std::to_string(time) + ";" + std::to_string(values.size()) + ";";
        for (size_t i = 0; i < values.size(); ++i) text_ += Num(values[i]) + (i + 1 < values.size() ? ", " : ";");
        text_ += last ? ";;\n" : ";,\n";
    }
    // Moves the accumulated bytes out, so call it once, after the last Close.
    std::string Take() { return std::move(text_); }

private:
    // Nine significant digits are enough for any float to read back as the same value.
    static std::string Num(float f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", double(f));
        return buf;
    }
    // Bytes are copied in host byte order.
    void Raw(const void* p, size_t n) { text_.append(static_cast<const char*>(p), n); }
    void Token(uint16_t t) { Raw(&t, 2); }
    void Dword(uint32_t v) { Raw(&v, 4); }
    // Token 1, the length, then the characters without the terminating zero.
    void Name(const char* s) {
        Token(1);
        Dword(uint32_t(std::strlen(s)));
        Raw(s, std::strlen(s));
    }
    bool binary_;
    std::string text_;
};

// Keeps only letters, digits and '_'. An empty result, or one that starts with a non-letter,
// becomes "Material<i>". For example, "2 Red-ish" filters to "2Redish", which starts with a digit
// and so becomes "Material0" for i 0.
std::string MaterialName(const XMaterial& m, size_t i) {
    std::string name;
    for (char c : m.name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    return name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) ? "Material" + std::to_string(i) : name;
}

// Row by row, m[0][0..3] first.
std::vector<float> MatrixFloats(const Matrix& matrix) {
    std::vector<float> m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.push_back(matrix.m[r][c]);
    return m;
}

void FrameTransform(Body& b, const Matrix& matrix) {
    b.Open("FrameTransformMatrix", "");
    b.FloatStruct(MatrixFloats(matrix));
    b.Close();
}

void VertexColors(Body& b, const XMesh& mesh) {
    b.Open("MeshVertexColors", "");
    b.Int(uint32_t(mesh.colors.size()));
    for (size_t i = 0; i < mesh.colors.size(); ++i) {
        const uint32_t c = mesh.colors[i];
        // Colours are packed with alpha in the top byte and red, green, blue below it, and are
        // written as r, g, b, a in the range 0 to 1. For example, 0xFF804000 gives 0.50196,
        // 0.25098, 0, 1.
        auto channel = [&](int shift) { return float((c >> shift) & 0xFF) / 255.0f; };
        b.IndexedRecord(uint32_t(i), {channel(16), channel(8), channel(0), channel(24)}, i + 1 == mesh.colors.size());
    }
    b.Close();
}

// The count written is the number of vertex indices; the weights follow as given, then the 16
// offset floats.
void SkinWeights(Body& b, const XSkinBone& bone) {
    b.Open("SkinWeights", "");
    b.String(bone.frame);
    b.Int(uint32_t(bone.vertices.size()));
    b.IntArray(bone.vertices);
    b.FloatArray(bone.weights);
    b.FloatStruct(MatrixFloats(bone.offset));
    b.Close();
}

// The texture coordinates again, as the vertex data of the FVF and declaration templates.
void VertexExtras(Body& b, const XMesh& mesh) {
    // The indices map each vertex to itself, and both counts equal the vertex count, so no vertex
    // is marked as a duplicate.
    const uint32_t vertices = uint32_t(mesh.positions.size());
    std::vector<uint32_t> identity(vertices);
    for (uint32_t i = 0; i < vertices; ++i) identity[i] = i;
    b.Open("VertexDuplicationIndices", "");
    b.Int(vertices);
    b.Int(vertices);
    b.IntArray(identity);
    b.Close();
    std::vector<uint32_t> uv_bits;
    // Each coordinate's float bits are copied into dwords, and vertices without a coordinate get
    // (0,0). With 3 vertices this gives 6 dwords.
    for (uint32_t i = 0; i < vertices; ++i) {
        Vector2 uv = i < mesh.tex_coords.size() ? mesh.tex_coords[i] : Vector2{};
        uint32_t bits[2];
        std::memcpy(bits, &uv, sizeof bits);
        uv_bits.insert(uv_bits.end(), {bits[0], bits[1]});
    }
    b.Open("FVFData", "");
    b.Int(0x100);  // one set of two-dimensional texture coordinates
    b.Int(uint32_t(uv_bits.size()));
    b.IntArray(uv_bits);
    b.Close();
    b.Open("DeclData", "");
    // One element is declared.
    b.Int(1);
    b.IntStruct({1, 0, 5, 0});  // two floats, default method, texture coordinate 0
    b.Int(uint32_t(uv_bits.size()));
    b.IntArray(uv_bits);
    b.Close();
}

void MeshObject(Body& b, const XFileMesh& piece, size_t index) {
    const XMesh& mesh = piece.mesh;
    // The first mesh is "Body" and later ones are "Body1", "Body2" and so on.
    b.Open("Mesh", "Body" + (index ? std::to_string(index) : std::string()));
    b.Int(uint32_t(mesh.positions.size()));
    std::vector<float> pos;
    for (const Vector3& p : mesh.positions) pos.insert(pos.end(), {p.x, p.y, p.z});
    b.FloatRecords(pos, 3);
    std::vector<std::vector<uint32_t>> faces;
    // Indices are grouped in threes, and a trailing one or two indices are dropped. For example, 8
    // indices give 2 faces.
    for (size_t f = 0; f + 2 < mesh.indices.size(); f += 3) faces.push_back({mesh.indices[f], mesh.indices[f + 1], mesh.indices[f + 2]});
    b.Int(uint32_t(faces.size()));
    b.FaceRecords(faces);

    if (mesh.HasNormals()) {
        b.Open("MeshNormals", "");
        b.Int(uint32_t(mesh.normals.size()));
        std::vector<float> n;
        for (const Vector3& v : mesh.normals) n.insert(n.end(), {v.x, v.y, v.z});
        b.FloatRecords(n, 3);
        // The normal faces repeat the position faces, so a vertex's normal is the normal with the
        // same index.
        b.Int(uint32_t(faces.size()));
        b.FaceRecords(faces);
        b.Close();
    }
    if (mesh.HasTexCoords()) {
        b.Open("MeshTextureCoords", "");
        b.Int(uint32_t(mesh.tex_coords.size()));
        std::vector<float> t;
        for (const Vector2& v : mesh.tex_coords) t.insert(t.end(), {v.x, v.y});
        b.FloatRecords(t, 2);
        b.Close();
    }
    if (!mesh.colors.empty()) VertexColors(b, mesh);
    if (piece.vertex_extras) VertexExtras(b, mesh);
    if (!mesh.materials.empty()) {
        b.Open("MeshMaterialList", "");
        b.Int(uint32_t(mesh.materials.size()));
        b.Int(uint32_t(faces.size()));
        // Faces beyond face_materials get material 0.
        std::vector<uint32_t> per_face(faces.size(), 0);
        for (size_t f = 0; f < faces.size() && f < mesh.face_materials.size(); ++f) per_face[f] = mesh.face_materials[f];
        b.IntArray(per_face);
        for (size_t i = 0; i < mesh.materials.size(); ++i) {
            const XMaterial& mat = mesh.materials[i];
            // Appends, not operator+ on temporaries: GCC 12 reports a false -Wrestrict there.
            std::string name = MaterialName(mat, i);
            // The mesh index is appended so that same-named materials on different meshes get
            // distinct names, for example "Red_2".
            if (index) {
                name += '_';
                name += std::to_string(index);
            }
            b.Open("Material", name);
            b.FloatStruct({mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, mat.diffuse.a});
            b.Float(mat.power);
            b.FloatStruct({mat.specular.r, mat.specular.g, mat.specular.b});
            b.FloatStruct({mat.emissive.r, mat.emissive.g, mat.emissive.b});
            if (!mat.texture_file.empty()) {
                b.Open("TextureFilename", "");
                b.String(mat.texture_file);
                b.Close();
            }
            b.Close();
        }
        b.Close();
    }
    if (!piece.bones.empty()) {
        b.Open("XSkinMeshHeader", "");
        // Two bones give 2, 6, 2; five bones give 4, 12, 5.
        b.Int(uint32_t(std::min<size_t>(piece.bones.size(), 4)));
        b.Int(uint32_t(std::min<size_t>(piece.bones.size() * 3, 12)));
        b.Int(uint32_t(piece.bones.size()));
        b.Close();
        for (const XSkinBone& bone : piece.bones) SkinWeights(b, bone);
    }
    b.Close();
}

void AnimationSet(Body& b, const std::vector<XAnimation>& animations) {
    b.Open("AnimationSet", "Anim");
    for (const XAnimation& animation : animations) {
        b.Open("Animation", "");
        // Each animation names its target frame by reference.
        b.Reference(animation.frame);
        for (const XAnimationKey& key : animation.keys) {
            b.Open("AnimationKey", "");
            b.Int(key.type);
            b.Int(uint32_t(key.times.size()));
            // The key count follows times, and a time without values gets an empty value list.
            for (size_t k = 0; k < key.times.size(); ++k)
                b.TimedKey(key.times[k], k < key.values.size() ? key.values[k] : std::vector<float>{}, k + 1 == key.times.size());
            b.Close();
        }
        b.Close();
    }
    b.Close();
}

std::string BodyOf(const XFileScene& scene, bool binary) {
    Body b(binary);
    // A rate of 0 leaves the object out.
    if (scene.ticks_per_second) {
        b.Open("AnimTicksPerSecond", "");
        b.Int(scene.ticks_per_second);
        b.Close();
    }
    b.Open("Frame", "Root");
    FrameTransform(b, scene.root);
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        // A single mesh with no transform of its own stands in the root frame.
        const bool own_frame = scene.meshes.size() > 1 || !(scene.meshes[i].frame == Matrix{});
        if (own_frame) {
            b.Open("Frame", "Piece" + std::to_string(i));
            FrameTransform(b, scene.meshes[i].frame);
        }
        MeshObject(b, scene.meshes[i], i);
        if (own_frame) b.Close();
    }
    // Each bone frame opens inside the previous one and none closes here, so {A,B} nests as
    // Root{A{B{}}}. Every bone frame gets a default transform.
    for (const std::string& frame : scene.bone_frames) {
        b.Open("Frame", frame);
        FrameTransform(b, Matrix{});
    }
    for (size_t i = 0; i < scene.bone_frames.size(); ++i) b.Close();
    b.Close();  // Root
    // The set is written after Root has closed, at the top level.
    if (!scene.animations.empty()) AnimationSet(b, scene.animations);
    return b.Take();
}

// Little-endian, whatever the host order.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// MSZIP: blocks of at most 32 KiB, each its own raw deflate stream behind "CK".
std::vector<uint8_t> Compress(const char* header, const std::string& body) {
    // The 16 header bytes are followed by the uncompressed size, which includes those 16 bytes.
    // Both headers passed in are exactly 16 characters.
    std::vector<uint8_t> out(header, header + 16);
    Put32(&out, uint32_t(body.size() + 16));
    const size_t block = 32768;
    // An empty body gives only the header and the size.
    for (size_t at = 0; at < body.size(); at += block) {
        size_t n = std::min(block, body.size() - at);
        z_stream z{};
        // Negative window bits produce raw deflate with no zlib wrapper. Each block is compressed
        // on its own with a fresh stream.
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // The bound plus slack lets Z_FINISH finish in the single deflate call.
        std::vector<uint8_t> packed(deflateBound(&z, uLong(n)) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        z.avail_in = uInt(n);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        // Each block starts with its uncompressed size (at most 32768, which fits 16 bits) and its
        // packed size plus 2 for "CK".
        Put16(&out, uint32_t(n));
        Put16(&out, uint32_t(packed.size() + 2));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> WriteXFile(const XFileScene& scene, XFileForm form) {
    // Compressed binary uses the binary body, while compressed text uses the text body.
    const bool binary = form == XFileForm::Binary || form == XFileForm::CompressedBinary;
    std::string body = BodyOf(scene, binary);
    switch (form) {
        case XFileForm::Text: {
            // Only the text header ends with a newline; binary data follows the header directly.
            std::string all = "xof 0303txt 0032\n" + body;
            return std::vector<uint8_t>(all.begin(), all.end());
        }
        case XFileForm::Binary: {
            std::string all = "xof 0303bin 0032" + body;
            return std::vector<uint8_t>(all.begin(), all.end());
        }
        // The reader passes over the rest of the header's line.
        case XFileForm::CompressedText: return WriteCompressedXText(body);
        case XFileForm::CompressedBinary: return Compress("xof 0303bzip0032", body);
    }
    // Reached only for a value outside the four forms, which yields an empty result.
    return {};
}

std::vector<uint8_t> WriteXFile(const XMesh& mesh, XFileForm form, const Matrix& frame) {
    XFileScene scene;
    scene.root = frame;
    // The default frame keeps the single mesh directly in Root, with no bones and no vertex
    // extras.
    scene.meshes.push_back({mesh, Matrix{}, {}, false});
    return WriteXFile(scene, form);
}

// The prepended "\n" is part of the compressed data and of the size it declares.
std::vector<uint8_t> WriteCompressedXText(const std::string& text) {
    // The reader passes over the rest of the header's line.
    return Compress("xof 0303tzip0032", "\n" + text);
}

}  // namespace platform
