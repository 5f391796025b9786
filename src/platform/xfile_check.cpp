#include "platform/xfile_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// One token in 16 bytes: a file of nothing but separators makes a token of each byte, so the
// check holds at most 16 times the text. Names and strings point into the file's own bytes,
// which outlive the check.
struct Token {
    enum Kind : uint8_t { Name, Number, Open, Close, Semicolon, Comma, String, Other };
    // Where a binary number came from: assimp reads a count from a float list (or a float from
    // an integer list) as raw bits, so each field must come from a token of its own kind.
    enum Form : uint8_t { Text, Int, Float };

    static Token Mark(Kind kind) { return Token(kind); }
    static Token Named(Kind kind, const void* text, size_t length) {
        Token t(kind);
        t.text = static_cast<const char*>(text);
        t.length = uint32_t(length);
        return t;
    }
    static Token Numeric(double number, Form form, bool comma_fraction, uint32_t group) {
        Token t(Number);
        t.number = number;
        t.form = form;
        t.comma_fraction = comma_fraction;
        t.group = group;
        return t;
    }
    std::string_view name() const { return std::string_view(text, length); }

    union {
        double number;     // Number
        const char* text;  // Name, String
    };
    union {
        // The numbers of one binary list share a group: assimp reads a list as one token where
        // it expects a name.
        uint32_t group;
        uint32_t length;  // of text
    };
    Kind kind;
    Form form = Text;
    // A text number of digits only followed by ",digit": assimp reads "1,5" as 1.5 where it
    // expects a float, one number where we would see two.
    bool comma_fraction = false;

private:
    explicit Token(Kind k) : number(0), group(0), kind(k) {}
};
static_assert(sizeof(Token) == 16);

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Files beyond this many tokens (64 MB of them) are not meshes we would draw: the game's largest
// model has about 17,000.
constexpr size_t kMaxTokens = 4u << 20;
// assimp reads nested frames by recursion; no model we draw nests objects this deep.
constexpr int kMaxNesting = 256;

// Whether a text string, read whole where assimp expects a string, would read differently where
// assimp cuts it into tokens (skipping an unknown object): braces and comment starts in it.
bool StringReadsAsStructure(const uint8_t* p, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (p[i] == '{' || p[i] == '}' || p[i] == '#' || (p[i] == '/' && i + 1 < size && p[i + 1] == '/')) return true;
    return false;
}

bool DigitsOnly(const std::string& run) {
    size_t k = run[0] == '-' || run[0] == '+' ? 1 : 0;
    if (k == run.size()) return false;
    for (; k < run.size(); ++k)
        if (!std::isdigit(uint8_t(run[k]))) return false;
    return true;
}

// The run as strtod reads it, and whether it reads to its end. A mesh has thousands of numbers:
// the decimal ones are read by from_chars, which gives strtod's value where it reads a decimal
// run whole; any other run (hexadecimal, out of range, not a number) goes to strtod itself.
double ReadNumber(const std::string& run, bool* whole) {
    const char* first = run.data();
    const char* last = run.data() + run.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double value = 0;
    const auto [stop, failure] = std::from_chars(first, last, value);
    if (failure == std::errc() && stop == last) {
        *whole = true;
        return value;
    }
    char* end = nullptr;
    value = std::strtod(run.c_str(), &end);
    *whole = end && *end == '\0';
    return value;
}

// Tokens as assimp's text parser cuts them: runs of characters up to white space or one of
// ; , { }, with # and // comments, from the line after the header; a run that reads wholly as a
// number is a number. A run that starts with a quote is a string to the next quote.
bool TokenizeText(const uint8_t* p, size_t size, std::vector<Token>* out, std::string* error) {
    // assimp passes over the rest of the header's line.
    size_t i = 16;
    while (i < size && p[i] != '\n' && p[i] != '\r') ++i;
    ++i;
    auto separator = [](uint8_t c) { return std::isspace(c) || c == ';' || c == ',' || c == '{' || c == '}'; };
    while (i < size) {
        uint8_t c = p[i];
        if (std::isspace(c)) {
            ++i;
        } else if (c == ';' || c == ',') {
            // Kept: where a separator stands decides what assimp skips in a material list.
            out->push_back(Token::Mark(c == ';' ? Token::Semicolon : Token::Comma));
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (c == '{') {
            out->push_back(Token::Mark(Token::Open));
            ++i;
        } else if (c == '}') {
            out->push_back(Token::Mark(Token::Close));
            ++i;
        } else if (c == '"') {
            const uint8_t* close = static_cast<const uint8_t*>(std::memchr(p + i + 1, '"', size - i - 1));
            if (!close) return Fail(error, "unterminated string");
            if (StringReadsAsStructure(p + i + 1, size_t(close - p) - i - 1))
                return Fail(error, "a string holding braces or a comment");
            out->push_back(Token::Named(Token::String, p + i + 1, size_t(close - p) - i - 1));
            i = size_t(close - p) + 1;
        } else {
            size_t j = i;
            while (j < size && !separator(p[j])) ++j;
            const std::string run(p + i, p + j);
            bool whole = false;
            const double v = ReadNumber(run, &whole);
            if (whole && !run.empty() && (std::isdigit(uint8_t(run[0])) || run[0] == '-' || run[0] == '+' || run[0] == '.')) {
                const bool fraction = DigitsOnly(run) && j + 1 < size && p[j] == ',' && std::isdigit(p[j + 1]);
                out->push_back(Token::Numeric(v, Token::Text, fraction, uint32_t(out->size())));
            } else {
                out->push_back(Token::Named(Token::Name, p + i, j - i));
            }
            i = j;
        }
        if (out->size() > kMaxTokens) return Fail(error, "too many tokens");
    }
    return true;
}

// Tokens as assimp's binary parser reads them. Where assimp expects a number it takes any token
// but a list for a single number, so every token that is not a number ends a run of numbers
// here (an empty list too: assimp would read on past it).
bool TokenizeBinary(const uint8_t* p, size_t size, bool doubles, std::vector<Token>* out, std::string* error) {
    auto u16 = [&](size_t at) { return uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    auto other = [&] { out->push_back(Token::Mark(Token::Other)); };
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
                // assimp hands a string on as a name and steps over the two bytes after it,
                // which must be the separator that ends it.
                out->push_back(Token::Named(Token::Name, p + i, len));
                i += len;
                if (t == 2) {
                    if (size - i < 2 || (u16(i) != 19 && u16(i) != 20)) return Fail(error, "a string without its separator");
                    i += 2;
                }
                break;
            }
            case 3:  // integer
                if (size - i < 4) return Fail(error, "truncated token");
                out->push_back(Token::Numeric(double(u32(i)), Token::Int, false, uint32_t(out->size())));
                i += 4;
                break;
            case 5:  // GUID
                if (size - i < 16) return Fail(error, "truncated token");
                i += 16;
                other();
                break;
            case 6:
            case 7: {  // integer list, float list
                if (size - i < 4) return Fail(error, "truncated token");
                uint32_t count = u32(i);
                i += 4;
                size_t each = t == 6 ? 4 : (doubles ? 8 : 4);
                if (count > (size - i) / each) return Fail(error, "truncated list");
                if (count > kMaxTokens - out->size()) return Fail(error, "too many tokens");
                if (count == 0) other();
                const uint32_t group = uint32_t(out->size());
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
                    out->push_back(Token::Numeric(v, t == 6 ? Token::Int : Token::Float, false, group));
                }
                break;
            }
            case 10: out->push_back(Token::Mark(Token::Open)); break;
            case 11: out->push_back(Token::Mark(Token::Close)); break;
            case 19: out->push_back(Token::Mark(Token::Comma)); break;
            case 20: out->push_back(Token::Mark(Token::Semicolon)); break;
            case 31: out->push_back(Token::Named(Token::Name, "template", 8)); break;
            default: other(); break;  // other punctuation and type keywords
        }
        if (out->size() > kMaxTokens) return Fail(error, "too many tokens");
    }
    return true;
}

bool IsSeparator(const Token& t) { return t.kind == Token::Semicolon || t.kind == Token::Comma; }

bool Whole(double v, double limit) { return v >= 0 && v < limit && v == double(uint64_t(v)); }

// The numbers of an object from a token on, read field by field as assimp reads them. In text
// the separators between numbers are passed over; in binary a separator ends the numbers.
class Fields {
public:
    Fields(const std::vector<Token>& t, size_t at, bool text) : t_(t), at_(at), end_(at), text_(text) {}

    bool Int(uint32_t* v, double limit) {
        const Token* n = Next();
        if (!n || n->form == Token::Float || !Whole(n->number, limit)) return false;
        *v = uint32_t(n->number);
        return true;
    }
    bool Ints(uint64_t count, double limit) {
        uint32_t v;
        for (uint64_t k = 0; k < count; ++k)
            if (!Int(&v, limit)) return false;
        return true;
    }
    bool Floats(uint64_t count) {
        for (uint64_t k = 0; k < count; ++k) {
            const Token* n = Next();
            if (!n || n->form == Token::Int || n->comma_fraction) return false;
        }
        return true;
    }
    // No number follows the ones read.
    bool Done() const { return Find() >= t_.size(); }
    // Just after the last number read.
    size_t End() const { return end_; }

private:
    size_t Find() const {
        size_t j = at_;
        while (text_ && j < t_.size() && IsSeparator(t_[j])) ++j;
        return j < t_.size() && t_[j].kind == Token::Number ? j : t_.size();
    }
    const Token* Next() {
        size_t j = Find();
        if (j >= t_.size()) return nullptr;
        at_ = end_ = j + 1;
        return &t_[j];
    }

    const std::vector<Token>& t_;
    size_t at_, end_;
    bool text_;
};

// What a mesh tells its children.
struct MeshShape {
    uint32_t vertices = 0;
    std::vector<uint32_t> face_sizes;
};

// Bytes of each vertex element type of a declaration, by type number; the last (unused) has none.
constexpr uint32_t kDeclTypeBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
constexpr uint32_t kMaxDeclElements = 64;

// Finds every object that carries counts wherever it stands (so no disagreement with assimp
// about the objects around it can hide one) and checks it; a mesh's children are checked
// against the mesh.
class Checker {
public:
    Checker(const std::vector<Token>& t, bool text, std::string* error) : t_(t), text_(text), error_(error) {}

    bool Run() {
        int depth = 0;
        for (const Token& t : t_) {
            if (t.kind == Token::Open && ++depth > kMaxNesting) return Fail("objects nested too deep");
            if (t.kind == Token::Close && depth > 0) --depth;
        }
        for (size_t i = 0; i + 1 < t_.size(); ++i)
            if (IsType(i, "Material") && t_[i + 1].kind == Token::Name) material_names_.insert(t_[i + 1].name());
        for (size_t i = 0; i < t_.size(); ++i) {
            if (t_[i].kind != Token::Name) continue;
            if (IsType(i, "Mesh")) {
                if (!CheckMesh(i)) return false;
                continue;
            }
            for (const char* type : {"Material", "FrameTransformMatrix", "AnimTicksPerSecond", "AnimationKey"}) {
                size_t body = i;
                // Without a body the name is a template's member or restriction.
                if (IsType(i, type) && OpenOf(&body) && !CheckObject(type, body)) return false;
            }
        }
        return Walk();
    }

private:
    bool Fail(const char* why) { return platform::Fail(error_, why); }

    // Whether the name token at i is an object of the type (and not an object's own name, as in
    // "Frame Mesh {").
    bool IsType(size_t i, const char* type) const {
        if (t_[i].kind != Token::Name || t_[i].name() != type) return false;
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

    // Objects whose numbers stand alone, checked wherever they are.
    bool CheckObject(const std::string& type, size_t body) {
        Fields f(t_, body, text_);
        if (type == "Material") {
            if (!f.Floats(4 + 1 + 3 + 3) || !f.Done()) return Fail("bad material colours");
        } else if (type == "FrameTransformMatrix") {
            if (!f.Floats(16) || !f.Done()) return Fail("bad frame transform");
        } else if (type == "AnimTicksPerSecond") {
            uint32_t ticks;
            if (!f.Int(&ticks, 4294967296.0) || !f.Done()) return Fail("bad animation ticks");
        } else if (type == "AnimationKey") {
            // Values a key holds by key type: rotation, scale, position, matrix (two numbers).
            constexpr uint32_t kValues[] = {4, 3, 3, 16, 16};
            uint32_t key_type, keys;
            if (!f.Int(&key_type, 5) || !f.Int(&keys, 1e8)) return Fail("bad animation key header");
            for (uint32_t k = 0; k < keys; ++k) {
                uint32_t time, values;
                if (!f.Int(&time, 4294967296.0) || !f.Int(&values, 1e8) || values != kValues[key_type] ||
                    !f.Floats(values))
                    return Fail("bad animation key");
            }
            if (!f.Done()) return Fail("more numbers than the animation keys declare");
        }
        return true;
    }

    bool CheckMesh(size_t i) {
        if (!OpenOf(&i)) return Fail("a mesh without a body");
        MeshShape shape;
        if (!MeshNumbers(i, &shape)) return false;
        // The objects inside, to the mesh's closing brace.
        int depth = 1;
        for (; i < t_.size() && depth > 0; ++i) {
            const Token& t = t_[i];
            if (t.kind == Token::Open) ++depth;
            else if (t.kind == Token::Close) --depth;
            else if (t.kind == Token::Name) {
                for (const char* child : {"MeshNormals", "MeshTextureCoords", "MeshVertexColors", "MeshMaterialList", "SkinWeights",
                                          "XSkinMeshHeader", "VertexDuplicationIndices", "FVFData", "DeclData"}) {
                    if (!IsType(i, child)) continue;
                    size_t body = i;
                    if (!OpenOf(&body)) return Fail("an object without a body");
                    if (!CheckChild(child, body, shape)) return false;
                }
            }
        }
        if (depth > 0) return Fail("unclosed mesh");
        return true;
    }

    bool MeshNumbers(size_t body, MeshShape* shape) {
        Fields f(t_, body, text_);
        if (!f.Int(&shape->vertices, 1e8) || shape->vertices < 1) return Fail("a mesh without vertices");
        uint32_t faces;
        if (!f.Floats(uint64_t(shape->vertices) * 3) || !f.Int(&faces, 1e8)) return Fail("mesh vertices or face count missing");
        for (uint32_t face = 0; face < faces; ++face) {
            uint32_t k;
            if (!f.Int(&k, 1e6) || k < 1) return Fail("bad face");
            if (!f.Ints(k, shape->vertices)) return Fail("face index beyond the vertices");
            shape->face_sizes.push_back(k);
        }
        if (!f.Done()) return Fail("more numbers than the mesh declares");
        return true;
    }

    bool CheckChild(const std::string& type, size_t body, const MeshShape& mesh) {
        const uint32_t vertices = mesh.vertices;
        const size_t faces = mesh.face_sizes.size();
        Fields f(t_, body, text_);
        uint32_t n = 0;
        if (type == "MeshNormals") {
            uint32_t normal_faces;
            if (!f.Int(&n, 1e8) || !f.Floats(uint64_t(n) * 3) || !f.Int(&normal_faces, 1e8)) return Fail("normals missing");
            if (normal_faces != faces) return Fail("normal faces do not match the mesh");
            for (size_t face = 0; face < faces; ++face) {
                uint32_t k;
                if (!f.Int(&k, 1e6) || k != mesh.face_sizes[face]) return Fail("normal face does not match");
                if (!f.Ints(k, n)) return Fail("normal index beyond the normals");
            }
            if (!f.Done()) return Fail("more numbers than the normals declare");
        } else if (type == "MeshTextureCoords") {
            if (!f.Int(&n, 1e8) || n != vertices || !f.Floats(uint64_t(n) * 2) || !f.Done())
                return Fail("texture coordinates do not match the vertices");
        } else if (type == "MeshVertexColors") {
            if (!f.Int(&n, 1e8)) return Fail("bad vertex colours");
            for (uint32_t c = 0; c < n; ++c) {
                uint32_t index;
                if (!f.Int(&index, vertices)) return Fail("vertex colour beyond the vertices");
                if (!f.Floats(4)) return Fail("bad vertex colours");
            }
            if (!f.Done()) return Fail("bad vertex colours");
        } else if (type == "MeshMaterialList") {
            uint32_t materials;
            if (!f.Int(&materials, 1e6) || !f.Int(&n, 1e8)) return Fail("bad material list");
            if (n > faces || !f.Ints(n, materials)) return Fail("face material beyond the materials or the faces");
            if (!f.Done()) return Fail("material list does not match the faces");
            return MaterialsPresent(f.End(), materials);
        } else if (type == "SkinWeights") {
            // The frame the weights follow comes first, as a string (text) or a name (binary).
            if (body >= t_.size() || (t_[body].kind != Token::String && t_[body].kind != Token::Name))
                return Fail("skin weights without their frame");
            Fields w(t_, body + 1, text_);
            if (!w.Int(&n, 1e8)) return Fail("bad skin weights");
            // assimp spreads the weights over an array of the mesh's vertices by these indices.
            if (!w.Ints(n, vertices)) return Fail("skin weight beyond the vertices");
            if (!w.Floats(n) || !w.Floats(16) || !w.Done()) return Fail("skin weights do not match their count");
        } else if (type == "XSkinMeshHeader") {
            if (!f.Ints(3, 65536) || !f.Done()) return Fail("bad skin header");
        } else if (type == "VertexDuplicationIndices") {
            uint32_t original;
            if (!f.Int(&n, 1e8) || n != vertices || !f.Int(&original, double(vertices) + 1))
                return Fail("duplication indices do not match the vertices");
            if (!f.Ints(n, original) || !f.Done()) return Fail("duplication index beyond the original vertices");
        } else if (type == "FVFData") {
            uint32_t fvf;
            if (!f.Int(&fvf, 4294967296.0) || !f.Int(&n, 1e8) || n % vertices != 0 || !f.Ints(n, 4294967296.0) || !f.Done())
                return Fail("FVF data does not match the vertices");
        } else if (type == "DeclData") {
            uint32_t elements, bytes = 0;
            if (!f.Int(&elements, kMaxDeclElements + 1)) return Fail("bad vertex declaration");
            for (uint32_t e = 0; e < elements; ++e) {
                uint32_t decl_type;
                if (!f.Int(&decl_type, std::size(kDeclTypeBytes)) || !f.Ints(3, 4294967296.0)) return Fail("bad vertex declaration");
                bytes += kDeclTypeBytes[decl_type];
            }
            if (!f.Int(&n, 1e8) || uint64_t(n) * 4 != uint64_t(vertices) * bytes || !f.Ints(n, 4294967296.0) || !f.Done())
                return Fail("declaration data does not match the vertices");
        }
        return true;
    }

    // The file as assimp's reader walks it, object by object: each object it reads is checked
    // where it reads it, and data it would skip must be a whole object, so that its skipping
    // (to the next opening brace, whatever stands between) cannot run past the end of the
    // object around it.
    bool Walk() {
        size_t p = 0;
        while (p < t_.size()) {
            const Token& t = t_[p];
            bool ok;
            if (t.kind == Token::Close) ok = (++p, true);
            else if (Is(p, "template")) ok = Template(&p);
            else if (Is(p, "Frame")) ok = Frame(&p, 1);
            else if (Is(p, "Mesh")) ok = WalkMesh(&p);
            else if (Is(p, "AnimTicksPerSecond")) ok = Numbered(&p, "AnimTicksPerSecond");
            else if (Is(p, "AnimationSet")) ok = AnimationSet(&p);
            else if (Is(p, "Material")) ok = WalkMaterial(&p);
            else ok = Unknown(&p);
            if (!ok) return false;
        }
        return true;
    }

    bool Is(size_t p, const char* name) const { return t_[p].kind == Token::Name && t_[p].name() == name; }
    // The token after the one at p (a binary list is one token).
    size_t After(size_t p) const {
        if (t_[p].kind != Token::Number) return p + 1;
        const uint32_t group = t_[p].group;
        while (p < t_.size() && t_[p].kind == Token::Number && t_[p].group == group) ++p;
        return p;
    }
    // Past the object's type, its optional name and its opening brace.
    bool Head(size_t* p) {
        size_t j = *p + 1;
        if (j < t_.size() && t_[j].kind != Token::Open) j = After(j);
        if (j >= t_.size() || t_[j].kind != Token::Open) return Fail("an object without its opening brace");
        *p = j + 1;
        return true;
    }
    // The end of the numbers (and in text the separators among them) from p.
    size_t RunEnd(size_t p) const {
        while (p < t_.size() && (t_[p].kind == Token::Number || (text_ && IsSeparator(t_[p])))) ++p;
        return p;
    }
    // Numbers and then the object's closing brace.
    bool Closes(size_t from, size_t* p) {
        const size_t end = RunEnd(from);
        if (end >= t_.size() || t_[end].kind != Token::Close) return Fail("an object that does not end after its data");
        *p = end + 1;
        return true;
    }
    // After the numbers that open an object with children: assimp's reads take at most
    // `taken` separators (text); any further separator it meets as unknown data.
    size_t AfterNumbers(size_t from, size_t taken) const {
        const size_t end = RunEnd(from);
        size_t last = end;
        while (last > from && IsSeparator(t_[last - 1])) --last;
        return std::min(end, last + (text_ ? taken : 0));
    }
    // What assimp skips: up to the next opening brace and past its block. Only a whole object
    // (a type and at most a name before the brace) may be skipped.
    bool Unknown(size_t* p) {
        size_t j = After(*p);
        if (j < t_.size() && t_[j].kind != Token::Open && t_[j].kind != Token::Close) j = After(j);
        if (j >= t_.size() || t_[j].kind != Token::Open) return Fail("data that is not an object where objects stand");
        int depth = 1;
        for (++j; j < t_.size() && depth > 0; ++j) {
            if (t_[j].kind == Token::Open) ++depth;
            else if (t_[j].kind == Token::Close) --depth;
        }
        if (depth > 0) return Fail("unclosed object");
        *p = j;
        return true;
    }
    // A template ends at its first closing brace.
    bool Template(size_t* p) {
        if (!Head(p)) return false;
        for (size_t j = *p; j < t_.size(); ++j) {
            if (t_[j].kind == Token::Open) return Fail("a template holding braces");
            if (t_[j].kind == Token::Close) {
                *p = j + 1;
                return true;
            }
        }
        return Fail("unclosed template");
    }
    // An object of numbers alone.
    bool Numbered(size_t* p, const char* type) {
        if (!Head(p) || !CheckObject(type, *p)) return false;
        return Closes(*p, p);
    }
    bool Frame(size_t* p, int depth) {
        if (depth > kMaxNesting) return Fail("frames nested too deep");
        if (!Head(p)) return false;
        while (*p < t_.size()) {
            if (t_[*p].kind == Token::Close) {
                ++*p;
                return true;
            }
            bool ok;
            if (Is(*p, "Frame")) ok = Frame(p, depth + 1);
            else if (Is(*p, "FrameTransformMatrix")) ok = Numbered(p, "FrameTransformMatrix");
            else if (Is(*p, "Mesh")) ok = WalkMesh(p);
            else ok = Unknown(p);
            if (!ok) return false;
        }
        return Fail("unclosed frame");
    }
    bool WalkMesh(size_t* p) {
        if (!Head(p)) return false;
        MeshShape shape;
        if (!MeshNumbers(*p, &shape)) return false;
        *p = AfterNumbers(*p, shape.face_sizes.empty() ? 1 : 2);
        while (*p < t_.size()) {
            if (t_[*p].kind == Token::Close) {
                ++*p;
                return true;
            }
            bool ok = true;
            bool read = false;
            for (const char* child : {"MeshNormals", "MeshTextureCoords", "MeshVertexColors", "XSkinMeshHeader", "SkinWeights"}) {
                if (!Is(*p, child)) continue;
                read = true;
                // Skin weights name their frame before the numbers.
                ok = Head(p) && CheckChild(child, *p, shape) && Closes(*p + (std::strcmp(child, "SkinWeights") == 0 ? 1 : 0), p);
            }
            if (!read && Is(*p, "MeshMaterialList")) {
                read = true;
                ok = WalkMaterialList(p, shape);
            }
            if (!read) {
                // Read by no one, but checked: the vertex data other readers would use.
                for (const char* child : {"VertexDuplicationIndices", "FVFData", "DeclData"}) {
                    size_t body = *p;
                    if (Is(*p, child) && Head(&body) && !CheckChild(child, body, shape)) return false;
                }
                ok = Unknown(p);
            }
            if (!ok) return false;
        }
        return Fail("unclosed mesh");
    }
    bool WalkMaterialList(size_t* p, const MeshShape& shape) {
        if (!Head(p) || !CheckChild("MeshMaterialList", *p, shape)) return false;
        uint32_t declared = 0;
        Fields f(t_, *p, text_);
        f.Int(&declared, 1e6);
        *p = RunEnd(*p);
        uint32_t seen = 0;
        while (*p < t_.size()) {
            const Token& t = t_[*p];
            if (t.kind == Token::Close) {
                ++*p;
                if (seen < declared) return Fail("fewer materials than the material list declares");
                return true;
            }
            bool ok = true;
            if (t.kind == Token::Semicolon) {
                ++*p;
                continue;
            }
            if (t.kind == Token::Open) {
                // A reference: a name and the closing brace.
                if (*p + 2 >= t_.size() || t_[*p + 1].kind != Token::Name || t_[*p + 2].kind != Token::Close ||
                    !material_names_.count(t_[*p + 1].name()))
                    return Fail("bad material reference");
                *p += 3;
                ++seen;
            } else if (Is(*p, "Material")) {
                ok = WalkMaterial(p);
                ++seen;
            } else {
                ok = Unknown(p);
            }
            if (!ok) return false;
        }
        return Fail("unclosed material list");
    }
    bool WalkMaterial(size_t* p) {
        if (!Head(p) || !CheckObject("Material", *p)) return false;
        *p = AfterNumbers(*p, 2);
        while (*p < t_.size()) {
            if (t_[*p].kind == Token::Close) {
                ++*p;
                return true;
            }
            bool ok;
            if (Is(*p, "TextureFilename") || Is(*p, "TextureFileName") || Is(*p, "NormalmapFilename") || Is(*p, "NormalmapFileName")) {
                ok = Head(p);
                if (ok && (*p >= t_.size() || (t_[*p].kind != Token::String && t_[*p].kind != Token::Name)))
                    return Fail("a file name that is not a string");
                ok = ok && Closes(*p + 1, p);
            } else {
                ok = Unknown(p);
            }
            if (!ok) return false;
        }
        return Fail("unclosed material");
    }
    bool AnimationSet(size_t* p) {
        if (!Head(p)) return false;
        while (*p < t_.size()) {
            if (t_[*p].kind == Token::Close) {
                ++*p;
                return true;
            }
            if (!(Is(*p, "Animation") ? Animation(p) : Unknown(p))) return false;
        }
        return Fail("unclosed animation set");
    }
    bool Animation(size_t* p) {
        if (!Head(p)) return false;
        while (*p < t_.size()) {
            const Token& t = t_[*p];
            if (t.kind == Token::Close) {
                ++*p;
                return true;
            }
            bool ok;
            if (Is(*p, "AnimationKey")) {
                ok = Numbered(p, "AnimationKey");
            } else if (t.kind == Token::Open) {
                // The frame it moves: a name and the closing brace.
                ok = *p + 2 < t_.size() && t_[*p + 2].kind == Token::Close;
                if (!ok) return Fail("bad frame reference");
                *p += 3;
            } else {
                ok = Unknown(p);
            }
            if (!ok) return false;
        }
        return Fail("unclosed animation");
    }

    // After its numbers a material list holds only materials: {references} and Material
    // objects, as many as it declares. assimp skips anything else as an unknown object and
    // then indexes materials it does not have.
    bool MaterialsPresent(size_t i, uint32_t declared) {
        // In text the last index takes the separator after it and one more semicolon may
        // follow; further semicolons are passed over, but a comma makes assimp skip the next
        // object as unknown data, losing a material it then indexes.
        if (text_) {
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
                if (!material_names_.count(t_[i + 1].name())) return Fail("reference to a material the file does not define");
                i += 3;
            } else if (t_[i].kind == Token::Name && t_[i].name() == "Material") {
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
        if (seen < declared) return Fail("fewer materials than the material list declares");
        return true;
    }

    const std::vector<Token>& t_;
    bool text_;
    std::string* error_;
    std::set<std::string_view> material_names_;
};

}  // namespace

bool CheckXFileStructure(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return Fail(error, "not an X file");
    std::vector<Token> tokens;
    const bool text = std::memcmp(data + 8, "txt ", 4) == 0;
    // A token takes at least one byte of text and two of binary: storage made once for the
    // most the file can hold is never doubled while it fills.
    tokens.reserve(std::min(text ? size : size / 2, kMaxTokens + 1));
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
