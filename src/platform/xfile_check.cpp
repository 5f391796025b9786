#include "platform/xfile_check.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace platform {

namespace {

struct Token {
    enum Kind { Name, Number, Open, Close, Semicolon, Comma } kind;
    double number = 0;
    std::string name;
};

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Files beyond this many tokens are not meshes we would draw.
constexpr size_t kMaxTokens = 64u << 20;

// Tokens as assimp's text parser cuts them: runs of characters up to white space or one of
// ; , { }, with # and // comments; a run that reads wholly as a number is a number.
bool TokenizeText(const uint8_t* p, size_t size, std::vector<Token>* out, std::string* error) {
    size_t i = 16;
    auto separator = [](uint8_t c) { return std::isspace(c) || c == ';' || c == ',' || c == '{' || c == '}'; };
    while (i < size) {
        uint8_t c = p[i];
        if (std::isspace(c)) {
            ++i;
        } else if (c == ';' || c == ',') {
            // Kept: where a separator stands decides what assimp skips in a material list.
            out->push_back({c == ';' ? Token::Semicolon : Token::Comma, 0, {}});
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (c == '{') {
            out->push_back({Token::Open, 0, {}});
            ++i;
        } else if (c == '}') {
            out->push_back({Token::Close, 0, {}});
            ++i;
        } else {
            size_t j = i;
            while (j < size && !separator(p[j])) ++j;
            std::string run(p + i, p + j);
            char* end = nullptr;
            double v = std::strtod(run.c_str(), &end);
            if (end && *end == '\0' && !run.empty() && (std::isdigit(uint8_t(run[0])) || run[0] == '-' || run[0] == '+' || run[0] == '.'))
                out->push_back({Token::Number, v, {}});
            else
                out->push_back({Token::Name, 0, std::move(run)});
            i = j;
        }
        if (out->size() > kMaxTokens) return Fail(error, "too many tokens");
    }
    return true;
}

bool TokenizeBinary(const uint8_t* p, size_t size, bool doubles, std::vector<Token>* out, std::string* error) {
    auto u16 = [&](size_t at) { return uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    size_t i = 16;
    while (i + 2 <= size) {
        uint32_t t = u16(i);
        i += 2;
        switch (t) {
            case 1:
            case 2: {  // name, string
                if (size - i < 4) return Fail(error, "truncated token");
                uint32_t len = u32(i);
                i += 4;
                if (len > size - i) return Fail(error, "truncated token");
                if (t == 1) out->push_back({Token::Name, 0, std::string(p + i, p + i + len)});
                i += len;
                break;
            }
            case 3:  // integer
                if (size - i < 4) return Fail(error, "truncated token");
                out->push_back({Token::Number, double(u32(i)), {}});
                i += 4;
                break;
            case 5:  // GUID
                if (size - i < 16) return Fail(error, "truncated token");
                i += 16;
                break;
            case 6:
            case 7: {  // integer list, float list
                if (size - i < 4) return Fail(error, "truncated token");
                uint32_t count = u32(i);
                i += 4;
                size_t each = t == 6 ? 4 : (doubles ? 8 : 4);
                if (count > (size - i) / each) return Fail(error, "truncated list");
                for (uint32_t k = 0; k < count; ++k, i += each) {
                    double v;
                    if (t == 6) {
                        v = u32(i);
                    } else if (doubles) {
                        std::memcpy(&v, p + i, 8);
                    } else {
                        float f;
                        std::memcpy(&f, p + i, 4);
                        v = f;
                    }
                    out->push_back({Token::Number, v, {}});
                }
                break;
            }
            case 10: out->push_back({Token::Open, 0, {}}); break;
            case 11: out->push_back({Token::Close, 0, {}}); break;
            case 19: out->push_back({Token::Comma, 0, {}}); break;
            case 20: out->push_back({Token::Semicolon, 0, {}}); break;
            case 31: out->push_back({Token::Name, 0, "template"}); break;
            default: break;  // punctuation and type keywords
        }
        if (out->size() > kMaxTokens) return Fail(error, "too many tokens");
    }
    return true;
}

// What a mesh tells its children.
struct MeshShape {
    uint32_t vertices = 0;
    std::vector<uint32_t> face_sizes;
};

// Finds every mesh wherever it stands (so no disagreement with assimp about the objects around
// it can hide one) and checks it and the objects inside it.
class Checker {
public:
    Checker(const std::vector<Token>& t, bool text, std::string* error) : t_(t), text_(text), error_(error) {}

    bool Run() {
        for (size_t i = 0; i + 1 < t_.size(); ++i)
            if (IsType(i, "Material") && t_[i + 1].kind == Token::Name) material_names_.insert(t_[i + 1].name);
        for (size_t i = 0; i < t_.size(); ++i)
            if (IsType(i, "Mesh") && !CheckMesh(i)) return false;
        return true;
    }

private:
    bool Fail(const char* why) { return platform::Fail(error_, why); }

    // Whether the name token at i is an object of the type (and not an object's own name, as in
    // "Frame Mesh {").
    bool IsType(size_t i, const char* type) const {
        if (t_[i].kind != Token::Name || t_[i].name != type) return false;
        bool after_name = i > 0 && t_[i - 1].kind == Token::Name;
        bool before_open = i + 1 < t_.size() && t_[i + 1].kind == Token::Open;
        return !(after_name && before_open);
    }

    // From a type token: past an optional name to the opening brace; false when there is none.
    bool OpenOf(size_t* i) const {
        size_t j = *i + 1;
        if (j < t_.size() && t_[j].kind == Token::Name) ++j;
        if (j >= t_.size() || t_[j].kind != Token::Open) return false;
        *i = j + 1;
        return true;
    }

    static bool IsSeparator(const Token& t) { return t.kind == Token::Semicolon || t.kind == Token::Comma; }

    // The numbers from i on, with the separators between them; *i stops after the last number,
    // before the separators that follow it.
    std::vector<double> NumbersFrom(size_t* i) const {
        std::vector<double> n;
        size_t j = *i;
        while (j < t_.size() && (t_[j].kind == Token::Number || IsSeparator(t_[j]))) {
            if (t_[j].kind == Token::Number) {
                n.push_back(t_[j].number);
                *i = j + 1;
            }
            ++j;
        }
        if (n.empty()) *i = j;
        return n;
    }

    bool CheckMesh(size_t i) {
        if (!OpenOf(&i)) return Fail("a mesh without a body");
        MeshShape shape;
        std::vector<double> n = NumbersFrom(&i);
        if (!MeshNumbers(n, &shape)) return false;
        // The objects inside, to the mesh's closing brace.
        int depth = 1;
        for (; i < t_.size() && depth > 0; ++i) {
            const Token& t = t_[i];
            if (t.kind == Token::Open) ++depth;
            else if (t.kind == Token::Close) --depth;
            else if (t.kind == Token::Name) {
                for (const char* child : {"MeshNormals", "MeshTextureCoords", "MeshVertexColors", "MeshMaterialList"}) {
                    if (!IsType(i, child)) continue;
                    size_t body = i;
                    if (!OpenOf(&body)) return Fail("an object without a body");
                    std::vector<double> cn = NumbersFrom(&body);
                    if (!ChildNumbers(child, cn, shape)) return false;
                    if (std::strcmp(child, "MeshMaterialList") == 0 && !MaterialsPresent(body, cn)) return false;
                }
            }
        }
        if (depth > 0) return Fail("unclosed mesh");
        return true;
    }

    // After its numbers a material list holds only materials: {references} and Material
    // objects, as many as it declares. assimp skips anything else as an unknown object and
    // then indexes materials it does not have.
    bool MaterialsPresent(size_t i, const std::vector<double>& n) {
        // In text the last index takes the separator after it and one more semicolon may
        // follow; further semicolons are passed over, but a comma makes assimp skip the next
        // object as unknown data, losing a material it then indexes.
        if (text_ && !n.empty()) {
            if (i < t_.size() && IsSeparator(t_[i])) ++i;
            if (i < t_.size() && t_[i].kind == Token::Semicolon) ++i;
        }
        size_t seen = 0;
        while (i < t_.size() && t_[i].kind != Token::Close) {
            if (t_[i].kind == Token::Semicolon) {
                ++i;
                continue;
            }
            if (t_[i].kind == Token::Open) {
                if (i + 2 >= t_.size() || t_[i + 1].kind != Token::Name || t_[i + 2].kind != Token::Close)
                    return Fail("bad material reference");
                // assimp follows a reference to a material the file does not define into a
                // null material.
                if (!material_names_.count(t_[i + 1].name)) return Fail("reference to a material the file does not define");
                i += 3;
            } else if (t_[i].kind == Token::Name && t_[i].name == "Material") {
                size_t body = i;
                if (!OpenOf(&body)) return Fail("a material without a body");
                int depth = 1;
                for (i = body; i < t_.size() && depth > 0; ++i) {
                    if (t_[i].kind == Token::Open) ++depth;
                    else if (t_[i].kind == Token::Close) --depth;
                }
                if (depth > 0) return Fail("unclosed material");
            } else {
                return Fail("unexpected data in a material list");
            }
            ++seen;
        }
        if (i >= t_.size()) return Fail("unclosed material list");
        if (!n.empty() && seen < size_t(n[0])) return Fail("fewer materials than the material list declares");
        return true;
    }

    static bool Whole(double v, double limit) { return v >= 0 && v < limit && v == double(uint64_t(v)); }

    bool MeshNumbers(const std::vector<double>& n, MeshShape* shape) {
        if (n.empty() || !Whole(n[0], 1e8) || n[0] < 1) return Fail("a mesh without vertices");
        shape->vertices = uint32_t(n[0]);
        size_t at = 1 + size_t(shape->vertices) * 3;
        if (n.size() <= at || !Whole(n[at], 1e8)) return Fail("mesh vertices or face count missing");
        uint32_t faces = uint32_t(n[at++]);
        for (uint32_t f = 0; f < faces; ++f) {
            if (at >= n.size() || !Whole(n[at], 1e6) || n[at] < 1) return Fail("bad face");
            uint32_t k = uint32_t(n[at++]);
            if (n.size() - at < k) return Fail("truncated face");
            for (uint32_t c = 0; c < k; ++c, ++at)
                if (!Whole(n[at], shape->vertices)) return Fail("face index beyond the vertices");
            shape->face_sizes.push_back(k);
        }
        if (at != n.size()) return Fail("more numbers than the mesh declares");
        return true;
    }

    bool ChildNumbers(const std::string& type, const std::vector<double>& n, const MeshShape& mesh) {
        const size_t faces = mesh.face_sizes.size();
        if (type == "MeshNormals") {
            if (n.empty() || !Whole(n[0], 1e8)) return Fail("bad normal count");
            uint32_t normals = uint32_t(n[0]);
            size_t at = 1 + size_t(normals) * 3;
            if (n.size() <= at || !Whole(n[at], 1e8)) return Fail("normals missing");
            if (size_t(n[at++]) != faces) return Fail("normal faces do not match the mesh");
            for (size_t f = 0; f < faces; ++f) {
                if (at >= n.size() || !Whole(n[at], 1e6) || size_t(n[at]) != mesh.face_sizes[f])
                    return Fail("normal face does not match");
                uint32_t k = uint32_t(n[at++]);
                if (n.size() - at < k) return Fail("truncated normal face");
                for (uint32_t c = 0; c < k; ++c, ++at)
                    if (!Whole(n[at], normals)) return Fail("normal index beyond the normals");
            }
            if (at != n.size()) return Fail("more numbers than the normals declare");
        } else if (type == "MeshTextureCoords") {
            if (n.empty() || !Whole(n[0], 1e8) || uint32_t(n[0]) != mesh.vertices || n.size() != 1 + size_t(n[0]) * 2)
                return Fail("texture coordinates do not match the vertices");
        } else if (type == "MeshVertexColors") {
            if (n.empty() || !Whole(n[0], 1e8) || n.size() != 1 + size_t(n[0]) * 5) return Fail("bad vertex colours");
            for (size_t c = 0; c < size_t(n[0]); ++c)
                if (!Whole(n[1 + c * 5], mesh.vertices)) return Fail("vertex colour beyond the vertices");
        } else if (type == "MeshMaterialList") {
            if (n.size() < 2 || !Whole(n[0], 1e6) || !Whole(n[1], 1e8)) return Fail("bad material list");
            size_t count = size_t(n[1]);
            if (count > faces || n.size() != 2 + count) return Fail("material list does not match the faces");
            for (size_t f = 0; f < count; ++f)
                if (!Whole(n[2 + f], n[0])) return Fail("face material beyond the materials");
        }
        return true;
    }

    const std::vector<Token>& t_;
    bool text_;
    std::string* error_;
    std::set<std::string> material_names_;
};

}  // namespace

bool CheckXFileStructure(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return Fail(error, "not an X file");
    std::vector<Token> tokens;
    const bool text = std::memcmp(data + 8, "txt ", 4) == 0;
    if (text) {
        if (!TokenizeText(data, size, &tokens, error)) return false;
    } else if (std::memcmp(data + 8, "bin ", 4) == 0) {
        if (!TokenizeBinary(data, size, std::memcmp(data + 12, "0064", 4) == 0, &tokens, error)) return false;
    } else {
        return Fail(error, "unknown X file form");
    }
    return Checker(tokens, text, error).Run();
}

}  // namespace platform
