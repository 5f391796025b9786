#include "platform/gl_device.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/frame_memory.h"
#include "platform/gl_programs.h"
#include "platform/gl_proc.h"
#include "platform/pixel_format.h"
#include "platform/stage_terms.h"
#include "platform/vertex_lighting.h"

namespace platform {

namespace {
// What the devices on this thread draw and present, for those who watch it.
thread_local std::function<bool(const DrawSetUp&)> g_set_up_watcher;
thread_local uint64_t g_frames_presented = 0;
}  // namespace

// The entry points beyond GL 1.1, from the context.
using ActiveTextureFn = void(APIENTRYP)(GLenum);
struct GlFunctions {
    ActiveTextureFn ActiveTexture = nullptr;
    ActiveTextureFn ClientActiveTexture = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer = nullptr;
    PFNGLFOGCOORDPOINTERPROC FogCoordPointer = nullptr;
    PFNGLTEXIMAGE3DPROC TexImage3D = nullptr;
    // GL_ATI_texture_env_combine3: a * c + b in one combine, for Direct3D's smooth add.
    bool modulate_add = false;
    // GL_ARB_vertex_array_bgra: colours read as stored (B, G, R, A), with no swizzle.
    bool vertex_bgra = false;
};

namespace {

// A texture with its GL name; uploads its CPU copy whenever that changed since the last bind.
class GlTexture : public Texture {
public:
    GlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
              Pool pool, std::shared_ptr<bool> alive)
        : Texture(width, height, levels, usage, format, pool), serial_(NextSerial()), alive_(std::move(alive)) {}
    ~GlTexture() override {
        if (name_ && alive_ && *alive_) glDeleteTextures(1, &name_);
    }
    // The device goes while this is still held: its GL storage goes with it. Bound again (by
    // a later device), the CPU copy is uploaded anew.
    void DeleteGlName() {
        if (name_) glDeleteTextures(1, &name_);
        name_ = 0;
        uploaded_.clear();
        uploaded_revision_ = 0;
        sampler_valid_ = false;
    }
    bool OfDevice(const std::shared_ptr<bool>& alive) const { return alive_ == alive; }
    // Held past the device that made it and set on a later one, whose GL storage it then uses:
    // that device gives the storage back when the texture or the device goes.
    void Adopt(std::shared_ptr<bool> alive) { alive_ = std::move(alive); }
    // Binds to the active unit, uploading changed levels.
    void Bind() {
        if (!name_) glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        if (uploaded_.size() != GetLevelCount()) {
            uploaded_.assign(GetLevelCount(), 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(GetLevelCount() - 1));
        }
        if (uploaded_revision_ == Revision()) return;
        std::vector<uint32_t> pixels;
        for (uint32_t level = 0; level < GetLevelCount(); ++level) {
            if (uploaded_[level] == LevelRevision(level)) continue;
            SurfaceDesc desc;
            GetLevelDesc(level, &desc);
            // A8R8G8B8 is stored as the bytes B, G, R, A that GL reads: its levels go up as they
            // are, without a decoded copy (a fresh one for every level of every texture).
            const void* upload = LevelData(level).data();
            if (desc.format != Format::A8R8G8B8) {
                if (!DecodeTextureLevel(*this, level, &pixels)) continue;
                upload = pixels.data();
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // The level's storage is made once; later changes replace its pixels.
            if (uploaded_[level])
                glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(desc.width), GLsizei(desc.height),
                                GL_BGRA, GL_UNSIGNED_BYTE, upload);
            else
                glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(desc.width),
                             GLsizei(desc.height), 0, GL_BGRA, GL_UNSIGNED_BYTE, upload);
            uploaded_[level] = LevelRevision(level);
        }
        uploaded_revision_ = Revision();
    }
    // Never reused, unlike GL names: what a unit has bound is known by it.
    uint64_t Serial() const { return serial_; }
    bool UpToDate() const { return name_ && uploaded_revision_ == Revision(); }
    // The sampler parameters live in the GL texture object: the last ones given it.
    bool SamplerIs(const std::array<uint32_t, 9>& sampler) const { return sampler_valid_ && sampler_ == sampler; }
    void SetSampler(const std::array<uint32_t, 9>& sampler) {
        sampler_ = sampler;
        sampler_valid_ = true;
    }

private:
    // Textures are made on every thread that draws (draw_warm_up.h).
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }
    uint64_t serial_;
    std::array<uint32_t, 9> sampler_{};
    bool sampler_valid_ = false;
    GLuint name_ = 0;
    std::vector<uint64_t> uploaded_;
    uint64_t uploaded_revision_ = 0;
    std::shared_ptr<bool> alive_;
};

GLenum GlCompare(uint32_t f) {
    switch (CompareFunc(f)) {
        case CompareFunc::Never: return GL_NEVER;
        case CompareFunc::Less: return GL_LESS;
        case CompareFunc::Equal: return GL_EQUAL;
        case CompareFunc::LessEqual: return GL_LEQUAL;
        case CompareFunc::Greater: return GL_GREATER;
        case CompareFunc::NotEqual: return GL_NOTEQUAL;
        case CompareFunc::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum GlBlend(uint32_t f) {
    switch (BlendFactor(f)) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha: return GL_DST_ALPHA;
        case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor: return GL_DST_COLOR;
        case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum GlPrimitive(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

void ArgbToFloats(uint32_t c, float out[4]) {
    out[0] = float((c >> 16) & 0xff) / 255.0f;
    out[1] = float((c >> 8) & 0xff) / 255.0f;
    out[2] = float(c & 0xff) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

void ColorFloats(const ColorValue& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// A stage argument as a combine source and operand (colour or alpha operand form).
// `specular` is where the draw's specular colour comes from (see ExecuteDraw).
void StageArg(uint32_t arg, bool alpha, GLint specular, GLint* source, GLint* operand) {
    switch (arg & TextureArg::SelectMask) {
        case TextureArg::Diffuse: *source = GL_PRIMARY_COLOR; break;
        case TextureArg::Texture: *source = GL_TEXTURE; break;
        case TextureArg::TFactor: *source = GL_CONSTANT; break;
        case TextureArg::Specular: *source = specular; break;
        default: *source = GL_PREVIOUS; break;
    }
    bool complement = (arg & TextureArg::Complement) != 0;
    if (alpha || (arg & TextureArg::AlphaReplicate))
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One combine (colour or alpha) of a unit from a Direct3D stage operation.
void SetupCombine(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t arg0, bool modulate_add,
                  GLint specular) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                           GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                            GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                            GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    const GLenum scale_name = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLint s, o;
    auto set_arg = [&](int slot, uint32_t arg) {
        StageArg(arg, alpha, specular, &s, &o);
        glTexEnvi(GL_TEXTURE_ENV, src[slot], s);
        glTexEnvi(GL_TEXTURE_ENV, opnd[slot], o);
    };
    auto set_alpha_of = [&](int slot, GLint source) {
        glTexEnvi(GL_TEXTURE_ENV, src[slot], source);
        glTexEnvi(GL_TEXTURE_ENV, opnd[slot], GL_SRC_ALPHA);
    };
    GLint mode = GL_MODULATE;
    float scale = 1.0f;
    switch (TextureOp(op)) {
        case TextureOp::SelectArg1: mode = GL_REPLACE; set_arg(0, arg1); break;
        case TextureOp::SelectArg2: mode = GL_REPLACE; set_arg(0, arg2); break;
        case TextureOp::Modulate2x: scale = 2; [[fallthrough]];
        case TextureOp::Modulate4x:
            if (TextureOp(op) == TextureOp::Modulate4x) scale = 4;
            [[fallthrough]];
        case TextureOp::Modulate: mode = GL_MODULATE; set_arg(0, arg1); set_arg(1, arg2); break;
        case TextureOp::Add: mode = GL_ADD; set_arg(0, arg1); set_arg(1, arg2); break;
        case TextureOp::AddSmooth:
            // arg1 + arg2 - arg1 * arg2 = arg2 * (1 - arg1) + arg1.
            if (!modulate_add) {
                mode = GL_ADD;
                set_arg(0, arg1);
                set_arg(1, arg2);
                break;
            }
            mode = GL_MODULATE_ADD_ATI;
            set_arg(0, arg2);
            set_arg(1, arg1);
            set_arg(2, arg1 ^ TextureArg::Complement);
            break;
        case TextureOp::AddSigned2x: scale = 2; [[fallthrough]];
        case TextureOp::AddSigned: mode = GL_ADD_SIGNED; set_arg(0, arg1); set_arg(1, arg2); break;
        case TextureOp::Subtract: mode = GL_SUBTRACT; set_arg(0, arg1); set_arg(1, arg2); break;
        case TextureOp::BlendDiffuseAlpha:
        case TextureOp::BlendTextureAlpha:
        case TextureOp::BlendFactorAlpha:
        case TextureOp::BlendCurrentAlpha: {
            mode = GL_INTERPOLATE;
            set_arg(0, arg1);
            set_arg(1, arg2);
            GLint by = GL_PRIMARY_COLOR;
            if (TextureOp(op) == TextureOp::BlendTextureAlpha) by = GL_TEXTURE;
            if (TextureOp(op) == TextureOp::BlendFactorAlpha) by = GL_CONSTANT;
            if (TextureOp(op) == TextureOp::BlendCurrentAlpha) by = GL_PREVIOUS;
            set_alpha_of(2, by);
            break;
        }
        case TextureOp::Lerp:
            mode = GL_INTERPOLATE;
            set_arg(0, arg1);
            set_arg(1, arg2);
            set_arg(2, arg0);
            break;
        case TextureOp::DotProduct3:
            mode = alpha ? GL_MODULATE : GL_DOT3_RGBA;
            set_arg(0, arg1);
            set_arg(1, arg2);
            break;
        default: mode = GL_MODULATE; set_arg(0, arg1); set_arg(1, arg2); break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    glTexEnvf(GL_TEXTURE_ENV, scale_name, scale);
}

GLint GlAddress(uint32_t a) {
    switch (TextureAddress(a)) {
        case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Direct3D puts pixel centres on whole coordinates, GL on halves. Moving the geometry by just
// under half a pixel samples where Direct3D does and, for edges on whole coordinates, fills
// the pixels Direct3D's top-left rule fills (GL's own tie rule would differ after the y flip).
constexpr double kPixelShift = 0.5 - 1.0 / 128.0;

// Direct3D's depth range 0..1 into GL's -1..1, and the pixel shift, applied after the
// projection.
Matrix ClipCorrection(const Viewport& vp) {
    Matrix c;
    c.m[2][2] = 2.0f;
    c.m[3][2] = -1.0f;
    if (vp.width) c.m[3][0] = float(2.0 * kPixelShift / vp.width);
    if (vp.height) c.m[3][1] = float(-2.0 * kPixelShift / vp.height);
    return c;
}

// The vertices (or indices) a draw reaches: [*first, *n). Only an exact pass over the indices
// finds the first; without one the buffer's largest index bounds the draw.
void DrawnRange(const DrawCall& call, bool exact, uint32_t* first, uint32_t* n) {
    *first = 0;
    *n = call.vertex_count;
    if (!call.indices || !call.index_count) return;
    if (exact) {
        uint32_t lo = 0xFFFFFFFFu, hi = 0;
        for (uint32_t i = 0; i < call.index_count; ++i) {
            const uint32_t v = call.IndexAt(i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        *first = lo;
        *n = std::min(hi + 1, call.vertex_count);
    } else if (call.index_buffer) {
        *n = uint32_t(std::min<uint64_t>(uint64_t(call.index_buffer->MaxIndex()) + 1, call.vertex_count));
    }
}

// Which fields a vertex of the format has.
struct FvfFields {
    bool pretransformed, has_normal, has_diffuse, has_specular;
    uint32_t sets;
};
FvfFields FieldsOf(uint32_t fvf) {
    return {(fvf & Fvf::PositionMask) == Fvf::XyzRhw, (fvf & Fvf::Normal) != 0, (fvf & Fvf::Diffuse) != 0,
            (fvf & Fvf::Specular) != 0, (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift};
}

// Where each field lies within a vertex of the format.
struct VertexOffsets {
    uint32_t normal, diffuse, specular, tex;
};
VertexOffsets OffsetsOf(uint32_t fvf) {
    VertexOffsets o{};
    uint32_t offset = (fvf & Fvf::PositionMask) == Fvf::XyzRhw ? 16 : 12;
    o.normal = offset;
    if (fvf & Fvf::Normal) offset += 12;
    if (fvf & Fvf::PSize) offset += 4;
    o.diffuse = offset;
    if (fvf & Fvf::Diffuse) offset += 4;
    o.specular = offset;
    if (fvf & Fvf::Specular) offset += 4;
    o.tex = offset;
    return o;
}

// The fog a draw gets: table (pixel) fog, or vertex fog where the table mode is off; screen
// vertices take table fog only. None when fog is off.
FogMode DrawnFog(const std::array<uint32_t, kRenderStateCount>& rs, bool pretransformed) {
    const uint32_t table = rs[uint32_t(RenderState::FogTableMode)], vertex = rs[uint32_t(RenderState::FogVertexMode)];
    const uint32_t mode = table != uint32_t(FogMode::None) || pretransformed ? table : vertex;
    if (!rs[uint32_t(RenderState::FogEnable)] || mode > uint32_t(FogMode::Linear)) return FogMode::None;
    return FogMode(mode);
}

const void* AtOffset(size_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); }

// Where a draw's arrays come from: a buffer's own buffer object, or the stream buffer for a
// draw from memory. What the CPU makes for the vertices the draw reaches goes to the stream
// buffer too, in storage every draw reuses.
class VertexFeed {
public:
    // `stream_bytes`: all the draw puts in the stream buffer (each array a whole 16 bytes more
    // for its alignment).
    VertexFeed(const DrawCall& call, GlVertexBuffer* vertex_copy, const GlBufferFunctions& gb, GlStreamBuffer& stream,
               uint32_t first, uint32_t n, size_t stream_bytes)
        : call_(call), gb_(gb), stream_(stream), first_(first), n_(n) {
        if (stream_bytes) {
            stream_.Begin(stream_bytes);
            bound_array_ = stream_.Name();
        }
        if (vertex_copy) {
            const size_t at = size_t(call.vertices - call.vertex_buffer->Data());
            const uint32_t length = call.vertex_buffer->GetLength();
            vertex_copy->Copy().Bind(GL_ARRAY_BUFFER, call.vertex_buffer->Data(), length, &call.vertex_buffer->Changed(),
                                     uint32_t(std::min<size_t>(at + size_t(first) * call.stride, length)),
                                     uint32_t(std::min<size_t>(at + size_t(n) * call.stride, length)));
            bound_array_ = vertex_name_ = vertex_copy->Copy().Name();
            vertex_base_ = at;
        } else if (n > first) {
            BindArray(stream_.Name());
            // The last vertex may end at its last field rather than at a whole stride.
            vertex_name_ = stream_.Name();
            vertex_base_ = stream_.Put(call.vertices, call.stride, first, n, FvfStride(call.fvf));
        }
    }
    // An attribute pointer reads from the object GL_ARRAY_BUFFER holds.
    void BindArray(GLuint name) {
        if (bound_array_ != name) gb_.BindBuffer(GL_ARRAY_BUFFER, name), bound_array_ = name;
    }
    // An array the CPU made, `size` bytes per vertex, in the stream buffer.
    const void* Made(const void* data, size_t size) {
        BindArray(stream_.Name());
        return AtOffset(stream_.Put(data, size, first_, n_, size));
    }
    // A field of the vertices, `at` bytes into each.
    const void* InVertices(uint32_t at) {
        BindArray(vertex_name_);
        return AtOffset(vertex_base_ + at);
    }
    // A colour of the vertices (B, G, R, A) as R, G, B, A, for GL that cannot read them as stored.
    void Swizzle(uint32_t at, std::vector<uint8_t>* out) const {
        if (out->size() < size_t(n_) * 4) out->resize(size_t(n_) * 4);
        for (uint32_t i = first_; i < n_; ++i) {
            const uint8_t* p = call_.vertices + size_t(i) * call_.stride + at;
            uint8_t* o = out->data() + size_t(i) * 4;
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = p[3];
        }
    }
    // Draws with the arrays set up; no buffer object stays bound (whatever else draws with GL,
    // ImGui, gives its arrays as memory).
    void Draw(GlIndexBuffer* index_copy) {
        const GLenum mode = GlPrimitive(call_.type);
        if (call_.indices) {
            const size_t bytes = size_t(call_.index_count) * call_.index_size;
            size_t at = 0;
            if (index_copy) {
                at = size_t(call_.indices - call_.index_buffer->Data());
                index_copy->Copy().Bind(GL_ELEMENT_ARRAY_BUFFER, call_.index_buffer->Data(),
                                        call_.index_buffer->GetLength(), &call_.index_buffer->Changed(), uint32_t(at),
                                        uint32_t(at + bytes));
            } else {
                BindArray(stream_.Name());
                at = stream_.Put(call_.indices, bytes, 0, 1, bytes);
                gb_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_.Name());
            }
            // The range spares GL its own pass over the indices.
            glDrawRangeElements(mode, first_, n_ - 1, GLsizei(call_.index_count),
                                call_.index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, AtOffset(at));
            gb_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        } else {
            glDrawArrays(mode, 0, GLsizei(call_.vertex_count));
        }
        gb_.BindBuffer(GL_ARRAY_BUFFER, 0);
    }

private:
    const DrawCall& call_;
    const GlBufferFunctions& gb_;
    GlStreamBuffer& stream_;
    uint32_t first_, n_;
    GLuint bound_array_ = ~0u;
    GLuint vertex_name_ = 0;
    size_t vertex_base_ = 0;
};

}  // namespace

// The programs built as the first frames are shown: the set-ups the game's own zones, weathers,
// models, particles and interface draw with (the lit terrain's three stages, lit and unlit
// textured things with and without the alpha test, the screen's textured and plain quads,
// last), so the first showing of an effect finds them made.
std::vector<ProgramKey> FirstPrograms() {
    using Op = TextureOp;
    constexpr uint32_t T = TextureArg::Texture, C = TextureArg::Current, D = TextureArg::Diffuse;
    struct Stage {
        Op color;
        uint32_t color1, color2;
        Op alpha;
        uint32_t alpha1, alpha2;
    };
    enum : uint32_t { kLit = 1, kSpecular = 2, kFog = 4, kAlphaGreater = 8, kAlphaGreaterEqual = 16 };
    struct Setup {
        uint32_t fvf, flags;
        std::vector<Stage> stages;
    };
    const Stage modulate{Op::Modulate, T, D, Op::Modulate, T, C}, modulate_current{Op::Modulate, T, C, Op::Modulate, T, C};
    const Stage texture_alpha{Op::Modulate, T, D, Op::SelectArg1, T, C}, current_texture_alpha{Op::Modulate, T, C, Op::SelectArg1, T, C};
    const uint32_t lit_model = Fvf::Xyz | Fvf::Normal | Fvf::Tex1, coloured = Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1;
    const uint32_t lit_coloured = coloured | Fvf::Normal, screen = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;
    const std::vector<Stage> terrain = {{Op::SelectArg1, T, D, Op::Disable, T, C},
                                        {Op::BlendTextureAlpha, T, C, Op::Disable, T, C},
                                        {Op::Modulate, C, D, Op::Disable, T, C}};
    const Setup setups[] = {
        {Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex2, kLit | kFog, terrain},
        // The alpha test the particles leave on reaches the terrain's next frame.
        {Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex2, kLit | kFog | kAlphaGreaterEqual, terrain},
        {lit_model, kLit | kSpecular | kFog | kAlphaGreater, {modulate}},
        {lit_model, kLit | kSpecular | kFog, {current_texture_alpha}},
        {lit_model, kLit | kFog, {modulate}},
        {lit_coloured, kLit | kFog | kAlphaGreater, {texture_alpha}},
        {lit_coloured, kLit | kFog, {modulate}},
        {lit_coloured, kLit | kFog | kAlphaGreater, {modulate}},
        {coloured, kFog | kAlphaGreater, {modulate}},
        {coloured, kAlphaGreaterEqual, {modulate}},
        {coloured, kFog, {{Op::SelectArg1, T, C, Op::SelectArg1, T, C}}},
        {Fvf::Xyz | Fvf::Tex1, kSpecular | kFog, {current_texture_alpha}},
        {screen, 0, {modulate_current}},
        {screen, 0, {current_texture_alpha}},
        {screen, kAlphaGreaterEqual, {modulate}},
        {screen, kAlphaGreaterEqual | kFog, {modulate}},
        {Fvf::XyzRhw | Fvf::Diffuse, 0, {}},
    };
    std::vector<ProgramKey> keys;
    for (const Setup& setup : setups) {
        DeviceStateBlock state = DeviceStateBlock::Defaults();
        auto set = [&](RenderState s, uint32_t v) { state.render_states[uint32_t(s)] = v; };
        set(RenderState::Lighting, (setup.flags & kLit) != 0);
        set(RenderState::SpecularEnable, (setup.flags & kSpecular) != 0);
        set(RenderState::AlphaTestEnable, (setup.flags & (kAlphaGreater | kAlphaGreaterEqual)) != 0);
        set(RenderState::AlphaFunc, uint32_t((setup.flags & kAlphaGreater) ? CompareFunc::Greater : CompareFunc::GreaterEqual));
        state.material.power = 1.0f;
        Light sun;
        sun.type = LightType::Directional;
        state.lights[0] = {sun, true};
        for (size_t unit = 0; unit < setup.stages.size(); ++unit) {
            const Stage& st = setup.stages[unit];
            auto& stage = state.stage_states[unit];
            stage[uint32_t(TextureStageState::ColorOp)] = uint32_t(st.color);
            stage[uint32_t(TextureStageState::ColorArg1)] = st.color1;
            stage[uint32_t(TextureStageState::ColorArg2)] = st.color2;
            stage[uint32_t(TextureStageState::AlphaOp)] = uint32_t(st.alpha);
            stage[uint32_t(TextureStageState::AlphaArg1)] = st.alpha1;
            stage[uint32_t(TextureStageState::AlphaArg2)] = st.alpha2;
        }
        ProgramDraw draw;
        draw.fvf = setup.fvf;
        draw.stages = uint32_t(setup.stages.size());
        draw.fog = (setup.flags & kFog) ? 1 : 0;
        keys.push_back(ProgramKeyOf(state, draw));
    }
    return keys;
}

GlDevice::GlDevice(SDL_Window* window)
    : window_(window),
      gl_(std::make_unique<GlFunctions>()),
      alive_(std::make_shared<bool>(true)),
      buffer_functions_(std::make_shared<GlBufferFunctions>()),
      stream_(buffer_functions_) {
    KeepFrameMemoryInHeap();
    LoadGlProc(&gl_->ActiveTexture, "glActiveTexture");
    LoadGlProc(&gl_->ClientActiveTexture, "glClientActiveTexture");
    LoadGlProc(&gl_->BlendEquation, "glBlendEquation");
    LoadGlProc(&gl_->SecondaryColorPointer, "glSecondaryColorPointer");
    LoadGlProc(&gl_->FogCoordPointer, "glFogCoordPointer");
    LoadGlProc(&gl_->TexImage3D, "glTexImage3D");
    gl_->modulate_add = SDL_GL_ExtensionSupported("GL_ATI_texture_env_combine3") == SDL_TRUE;
    gl_->vertex_bgra = SDL_GL_ExtensionSupported("GL_ARB_vertex_array_bgra") == SDL_TRUE ||
                       SDL_GL_ExtensionSupported("GL_EXT_vertex_array_bgra") == SDL_TRUE;
    const bool buffers = buffer_functions_->Load();
    usable_ = gl_->ActiveTexture && gl_->ClientActiveTexture && buffers;
    // The programs draw unless PELLOVAR_FIXED_FUNCTION asks for the fixed-function pipeline,
    // which draws too where the programs cannot be built.
    const char* fixed = std::getenv("PELLOVAR_FIXED_FUNCTION");
    if (usable_ && !(fixed && *fixed && std::strcmp(fixed, "0") != 0)) {
        std::vector<ProgramKey> later = FirstPrograms();
        // The screen's plain quads, built now, show whether the context builds programs at all.
        const ProgramKey plain = later.back();
        later.pop_back();
        programs_.Build({plain}, later);
    }

    GLint units = 1, max_size = 2048, lights = 8;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    texture_units_ = uint32_t(std::clamp<GLint>(units, 1, GLint(kMaxTextureStages)));
    caps_.max_texture_width = caps_.max_texture_height = uint32_t(std::clamp<GLint>(max_size, 256, 4096));
    caps_.max_simultaneous_textures = texture_units_;
    caps_.max_texture_blend_stages = texture_units_;
    caps_.max_active_lights = uint32_t(std::max<GLint>(lights, 1));

    // The stand-in for a stage without a texture, as Direct3D samples it: opaque white.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // Colour from texture coordinates: a 2x2x2 texture filtered linearly between its texel
    // centres gives back the coordinates (0.25 + c / 2) as the colour c. A draw whose stages read
    // the specular colour beside the diffuse one samples its specular colour from it.
    if (gl_->TexImage3D && texture_units_ > 1) {
        uint8_t identity[2 * 2 * 2 * 4];
        for (int i = 0; i < 8; ++i) {
            identity[i * 4 + 0] = (i & 1) ? 255 : 0;
            identity[i * 4 + 1] = (i & 2) ? 255 : 0;
            identity[i * 4 + 2] = (i & 4) ? 255 : 0;
            identity[i * 4 + 3] = 255;
        }
        glGenTextures(1, &specular_texture_);
        glBindTexture(GL_TEXTURE_3D, specular_texture_);
        gl_->TexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, identity);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_3D, 0);
    }

    BackBufferDesc desc;
    Reset(desc);
}

GlDevice::~GlDevice() {
    ReleaseWaitingDraw(this);
    ReleaseProgram(this);
    // The context outlives the device (a new device is made on the same window): what is still
    // held gives its GL storage back now, or nothing would ever delete it.
    for (const auto& made : textures_made_)
        if (TexturePtr texture = made.lock()) static_cast<GlTexture&>(*texture).DeleteGlName();
    for (const auto& made : vertex_buffers_made_)
        if (VertexBufferPtr buffer = made.lock()) static_cast<GlVertexBuffer&>(*buffer).Copy().DeleteName();
    for (const auto& made : index_buffers_made_)
        if (IndexBufferPtr buffer = made.lock()) static_cast<GlIndexBuffer&>(*buffer).Copy().DeleteName();
    // Textures that outlive the device must not touch a context that may be gone.
    *alive_ = false;
    if (white_texture_) glDeleteTextures(1, &white_texture_);
    if (specular_texture_) glDeleteTextures(1, &specular_texture_);
}

void GlDevice::ForgetGlState() {
    cache_.InvalidateAll();
    programs_.Forget();
    unit_bias_known_.fill(false);
    bound_.fill(~uint64_t(0));
    foreign_drawings_ = ForeignGlDrawings();
}

Result GlDevice::Reset(const BackBufferDesc& desc) {
    DrawWaiting();
    ForgetGlState();
    BackBufferDesc d = desc;
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    d.width = uint32_t(std::max(w, 0));
    d.height = uint32_t(std::max(h, 0));
    AdoptBackBuffer(d);
    return Result::Ok;
}

void GlDevice::ApplyViewport() {
    const Viewport& vp = state_.viewport;
    glViewport(GLint(vp.x), GLint(desc_.height) - GLint(vp.y + vp.height), GLsizei(vp.width),
               GLsizei(vp.height));
    glDepthRange(vp.min_z, vp.max_z);
}

Result GlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    DrawWaiting();
    if (foreign_drawings_ != ForeignGlDrawings()) ForgetGlState();
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        float c[4];
        ArgbToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearStencil) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask) return Result::InvalidCall;
    // Direct3D clears the viewport's rectangle only.
    const Viewport& vp = state_.viewport;
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(vp.x), GLint(desc_.height) - GLint(vp.y + vp.height), GLsizei(vp.width),
              GLsizei(vp.height));
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    // The write masks were opened for the clear.
    cache_.Invalidate(GlStateCache::kRaster);
    return Result::Ok;
}

Result GlDevice::BeginScene() {
    DrawWaiting();
    if (in_scene_) return Result::InvalidCall;
    in_scene_ = true;
    return Result::Ok;
}

Result GlDevice::EndScene() {
    DrawWaiting();
    if (!in_scene_) return Result::InvalidCall;
    in_scene_ = false;
    glFlush();
    return Result::Ok;
}

Result GlDevice::Present() {
    DrawWaiting();
    if (!window_) return Result::InvalidCall;
    SDL_GL_SwapWindow(window_);
    ++g_frames_presented;
    // The programs of the game's set-ups, a few a frame once a frame has been shown: the start
    // waits for none of them, and they are there before most are first drawn.
    programs_.LinkLater(2);
    return Result::Ok;
}

Result GlDevice::ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                            std::vector<uint32_t>* argb) {
    if (!argb || width == 0 || height == 0 || uint64_t(x) + width > desc_.width ||
        uint64_t(y) + height > desc_.height)
        return Result::InvalidCall;
    DrawWaiting();
    std::vector<uint32_t> rows(size_t(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(GLint(x), GLint(desc_.height - y - height), GLsizei(width), GLsizei(height),
                 GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    argb->resize(rows.size());
    // GL's rows run bottom up; ours top down.
    for (uint32_t r = 0; r < height; ++r)
        std::memcpy(argb->data() + size_t(r) * width, rows.data() + size_t(height - 1 - r) * width,
                    size_t(width) * 4);
    return Result::Ok;
}

namespace {

// Gone ones are forgotten whenever the list would grow its storage, so it stays about as long
// as what lives.
template <class T>
const std::shared_ptr<T>& RememberMade(std::vector<std::weak_ptr<T>>* made, const std::shared_ptr<T>& object) {
    if (made->size() == made->capacity())
        made->erase(std::remove_if(made->begin(), made->end(), [](const auto& m) { return m.expired(); }),
                    made->end());
    made->push_back(object);
    return object;
}

}  // namespace

TexturePtr GlDevice::MakeTexture(uint32_t width, uint32_t height, uint32_t levels,
                                 uint32_t usage, Format format, Pool pool) {
    return RememberMade<Texture>(&textures_made_,
                                 std::make_shared<GlTexture>(width, height, levels, usage, format, pool, alive_));
}

VertexBufferPtr GlDevice::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    return RememberMade<VertexBuffer>(
        &vertex_buffers_made_, std::make_shared<GlVertexBuffer>(length, usage, fvf, pool, buffer_functions_, alive_));
}

IndexBufferPtr GlDevice::MakeIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool) {
    return RememberMade<IndexBuffer>(
        &index_buffers_made_, std::make_shared<GlIndexBuffer>(length, usage, format, pool, buffer_functions_, alive_));
}

GlVertexBuffer* GlDevice::OwnCopy(VertexBuffer* buffer) const {
    auto* own = dynamic_cast<GlVertexBuffer*>(buffer);
    return own && own->Copy().OfDevice(alive_) ? own : nullptr;
}

GlIndexBuffer* GlDevice::OwnCopy(IndexBuffer* buffer) const {
    auto* own = dynamic_cast<GlIndexBuffer*>(buffer);
    return own && own->Copy().OfDevice(alive_) ? own : nullptr;
}

void GlDevice::ApplyRasterState(bool through_program) {
    const auto& rs = state_.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };

    // Whatever else drew with GL in between (the window menu) may have left a scissor on.
    glDisable(GL_SCISSOR_TEST);
    static constexpr RenderState kRasterStates[] = {
        RenderState::ZEnable, RenderState::ZFunc, RenderState::ZWriteEnable, RenderState::AlphaTestEnable,
        RenderState::AlphaFunc, RenderState::AlphaRef, RenderState::AlphaBlendEnable, RenderState::SrcBlend,
        RenderState::DestBlend, RenderState::BlendOp, RenderState::FillMode, RenderState::ShadeMode,
        RenderState::CullMode, RenderState::DitherEnable, RenderState::ColorWriteEnable, RenderState::StencilEnable,
        RenderState::StencilFunc, RenderState::StencilRef, RenderState::StencilMask, RenderState::StencilFail,
        RenderState::StencilZFail, RenderState::StencilPass, RenderState::StencilWriteMask, RenderState::PointSize};
    cache_.Begin();
    cache_.Add(uint32_t(through_program));
    for (RenderState state : kRasterStates) cache_.Add(get(state));
    if (!cache_.Changed(GlStateCache::kRaster)) return;
    if (get(RenderState::ZEnable) != uint32_t(ZBufferType::False)) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(get(RenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);

    // The programs test alpha themselves.
    if (get(RenderState::AlphaTestEnable) && !through_program) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GlCompare(get(RenderState::AlphaFunc)), float(get(RenderState::AlphaRef) & 0xff) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }

    if (get(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        uint32_t src = get(RenderState::SrcBlend), dst = get(RenderState::DestBlend);
        if (BlendFactor(src) == BlendFactor::BothSrcAlpha) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else if (BlendFactor(src) == BlendFactor::BothInvSrcAlpha) {
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        } else {
            glBlendFunc(GlBlend(src), GlBlend(dst));
        }
        if (gl_->BlendEquation) {
            GLenum eq = GL_FUNC_ADD;
            switch (BlendOp(get(RenderState::BlendOp))) {
                case BlendOp::Subtract: eq = GL_FUNC_SUBTRACT; break;
                case BlendOp::RevSubtract: eq = GL_FUNC_REVERSE_SUBTRACT; break;
                case BlendOp::Min: eq = GL_MIN; break;
                case BlendOp::Max: eq = GL_MAX; break;
                default: break;
            }
            gl_->BlendEquation(eq);
        }
    } else {
        glDisable(GL_BLEND);
    }

    switch (FillMode(get(RenderState::FillMode))) {
        case FillMode::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case FillMode::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(ShadeMode(get(RenderState::ShadeMode)) == ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);

    // Both judge the winding as the viewer sees it; Direct3D's front faces are clockwise.
    glFrontFace(GL_CW);
    switch (CullMode(get(RenderState::CullMode))) {
        case CullMode::None: glDisable(GL_CULL_FACE); break;
        case CullMode::Cw: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
        default: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    }

    if (get(RenderState::DitherEnable)) glEnable(GL_DITHER); else glDisable(GL_DITHER);
    uint32_t cw = get(RenderState::ColorWriteEnable);
    glColorMask((cw & 4) != 0, (cw & 2) != 0, (cw & 1) != 0, (cw & 8) != 0);

    if (get(RenderState::StencilEnable)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(get(RenderState::StencilFunc)), GLint(get(RenderState::StencilRef)),
                      get(RenderState::StencilMask));
        auto op = [](uint32_t o) -> GLenum {
            switch (o) {
                case 2: return GL_ZERO;
                case 3: return GL_REPLACE;
                case 4: return GL_INCR;  // saturating, as Direct3D's INCRSAT
                case 5: return GL_DECR;
                case 6: return GL_INVERT;
                case 7: return GL_INCR_WRAP;
                case 8: return GL_DECR_WRAP;
                default: return GL_KEEP;
            }
        };
        glStencilOp(op(get(RenderState::StencilFail)), op(get(RenderState::StencilZFail)),
                    op(get(RenderState::StencilPass)));
        glStencilMask(get(RenderState::StencilWriteMask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    glPointSize(std::clamp(BitsFloat(get(RenderState::PointSize)), 1.0f, 64.0f));
}

void GlDevice::ApplyFog(bool pretransformed) {
    const auto& rs = state_.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };
    // Fog: table (pixel) fog and vertex fog both become GL fog on the eye depth. Screen vertices
    // get table fog only, on the eye depth their 1/w gives back (a fog coordinate per vertex).
    cache_.Begin();
    cache_.Add(uint32_t(pretransformed));
    for (RenderState state : {RenderState::FogEnable, RenderState::FogTableMode, RenderState::FogVertexMode,
                              RenderState::FogColor, RenderState::FogStart, RenderState::FogEnd, RenderState::FogDensity})
        cache_.Add(get(state));
    if (!cache_.Changed(GlStateCache::kFog)) return;
    const FogMode mode = DrawnFog(rs, pretransformed);
    if (mode == FogMode::None || (pretransformed && !gl_->FogCoordPointer)) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_COORD_SRC, pretransformed ? GL_FOG_COORD : GL_FRAGMENT_DEPTH);
    float fc[4];
    ArgbToFloats(get(RenderState::FogColor), fc);
    glFogfv(GL_FOG_COLOR, fc);
    switch (mode) {
        case FogMode::Exp: glFogi(GL_FOG_MODE, GL_EXP); break;
        case FogMode::Exp2: glFogi(GL_FOG_MODE, GL_EXP2); break;
        default: glFogi(GL_FOG_MODE, GL_LINEAR); break;
    }
    glFogf(GL_FOG_START, BitsFloat(get(RenderState::FogStart)));
    glFogf(GL_FOG_END, BitsFloat(get(RenderState::FogEnd)));
    glFogf(GL_FOG_DENSITY, BitsFloat(get(RenderState::FogDensity)));
    glHint(GL_FOG_HINT, GL_NICEST);
}

void GlDevice::ApplyTransformsAndLights(bool pretransformed, bool cpu_lighting) {
    const auto& rs = state_.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };

    if (pretransformed) {
        // Screen pixels (y down) with Direct3D's pixel centres; z is the window depth.
        cache_.Begin();
        cache_.Add(1u);
        cache_.Add(desc_.width);
        cache_.Add(desc_.height);
        if (cache_.Changed(GlStateCache::kProjection)) {
            glViewport(0, 0, GLsizei(desc_.width), GLsizei(desc_.height));
            glDepthRange(0.0, 1.0);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-kPixelShift, double(desc_.width) - kPixelShift, double(desc_.height) - kPixelShift,
                    -kPixelShift, 0.0, -1.0);
            glMatrixMode(GL_MODELVIEW);
        }
        cache_.Begin();
        cache_.Add(1u);
        if (cache_.Changed(GlStateCache::kModelView)) glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_NORMALIZE);
        // Clipped to the viewport that is set, as every other draw.
        const Viewport& vp = state_.viewport;
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(vp.x), GLint(desc_.height) - GLint(vp.y + vp.height), GLsizei(vp.width), GLsizei(vp.height));
        ApplyFog(true);
        return;
    }

    cache_.Begin();
    cache_.Add(0u);
    cache_.Add(desc_.height);
    cache_.Add(state_.viewport);
    cache_.Add(state_.projection);
    if (cache_.Changed(GlStateCache::kProjection)) {
        ApplyViewport();
        Matrix projection = state_.projection * ClipCorrection(state_.viewport);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
    }
    ApplyLights(cpu_lighting);
    ApplyMaterial();

    if (get(RenderState::NormalizeNormals)) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);

    ApplyFog(false);

    cache_.Begin();
    cache_.Add(0u);
    cache_.Add(state_.world);
    cache_.Add(state_.view);
    if (cache_.Changed(GlStateCache::kModelView)) {
        Matrix world_view = state_.world * state_.view;
        glLoadMatrixf(&world_view.m[0][0]);
    }
}

void GlDevice::ApplyLights(bool cpu_lighting) {
    const auto& rs = state_.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };
    // Lit on the CPU, the vertices come with their colours; GL's lights stay off.
    bool lighting = get(RenderState::Lighting) != 0 && !cpu_lighting;
    const int max_lights = int(caps_.max_active_lights);
    cache_.Begin();
    cache_.Add(uint32_t(lighting));
    // Specular on or off changes only the material (ApplyMaterial), not what is set here.
    for (RenderState state : {RenderState::Ambient, RenderState::LocalViewer}) cache_.Add(get(state));
    if (lighting) {
        cache_.Add(state_.view);
        int listed = 0;
        for (const auto& [index, slot] : state_.lights) {
            if (!slot.enabled || listed++ >= max_lights) continue;
            cache_.Add(slot.light);
        }
    }
    if (!cache_.Changed(GlStateCache::kLights)) return;
    // Lights are given in world space: place them through the view alone.
    glLoadMatrixf(&state_.view.m[0][0]);
    cache_.Invalidate(GlStateCache::kModelView);
    int used = 0;
    if (lighting) {
        glEnable(GL_LIGHTING);
        for (const auto& [index, slot] : state_.lights) {
            if (!slot.enabled || used >= max_lights) continue;
            const Light& l = slot.light;
            GLenum gl_light = GLenum(GL_LIGHT0 + used++);
            glEnable(gl_light);
            float c[4];
            ColorFloats(l.diffuse, c);
            glLightfv(gl_light, GL_DIFFUSE, c);
            ColorFloats(l.specular, c);
            glLightfv(gl_light, GL_SPECULAR, c);
            ColorFloats(l.ambient, c);
            glLightfv(gl_light, GL_AMBIENT, c);
            if (l.type == LightType::Directional) {
                // GL wants the direction towards the light.
                float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
                glLightfv(gl_light, GL_POSITION, p);
                glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
                glLightf(gl_light, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(gl_light, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(gl_light, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                float p[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
                glLightfv(gl_light, GL_POSITION, p);
                float a0 = l.attenuation0, a1 = l.attenuation1, a2 = l.attenuation2;
                if (a0 == 0 && a1 == 0 && a2 == 0) a0 = 1;
                glLightf(gl_light, GL_CONSTANT_ATTENUATION, a0);
                glLightf(gl_light, GL_LINEAR_ATTENUATION, a1);
                glLightf(gl_light, GL_QUADRATIC_ATTENUATION, a2);
                if (l.type == LightType::Spot) {
                    float d[3] = {l.direction.x, l.direction.y, l.direction.z};
                    glLightfv(gl_light, GL_SPOT_DIRECTION, d);
                    glLightf(gl_light, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                    glLightf(gl_light, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
                } else {
                    glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
                }
            }
        }
    } else {
        glDisable(GL_LIGHTING);
    }
    for (int i = used; i < max_lights; ++i) glDisable(GLenum(GL_LIGHT0 + i));

    float ambient[4];
    ArgbToFloats(get(RenderState::Ambient), ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, get(RenderState::LocalViewer) ? 1 : 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // The lit specular colour is always kept apart and added after the stages, as Direct3D adds
    // it; without specular the material's is black (ApplyMaterial), so nothing is added. One
    // mode for both spares a software renderer the lighting programs of the other.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

void GlDevice::ApplyMaterial() {
    const bool specular = state_.render_states[uint32_t(RenderState::SpecularEnable)] != 0;
    cache_.Begin();
    cache_.Add(uint32_t(specular));
    cache_.Add(state_.material);
    if (!cache_.Changed(GlStateCache::kMaterial)) return;
    const MaterialDesc& m = state_.material;
    float c[4];
    ColorFloats(m.diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    ColorFloats(m.ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    ColorFloats(m.emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    if (specular) {
        ColorFloats(m.specular, c);
    } else {
        c[0] = c[1] = c[2] = 0.0f;
        c[3] = 1.0f;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    // Without specular the power changes nothing drawn; one that is not zero keeps the lighting
    // program the specular materials use (a zero power is a program of its own).
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, specular ? std::clamp(m.power, 0.0f, 128.0f) : 1.0f);
}

void GlDevice::BindTexture(uint32_t unit, Texture* texture) {
    auto* t = dynamic_cast<GlTexture*>(texture);
    const uint64_t serial = t ? t->Serial() : 0;
    std::array<uint32_t, 9> sampler{};
    if (t) {
        const auto& ss = state_.stage_states[unit];
        auto get = [&](TextureStageState s) { return ss[uint32_t(s)]; };
        bool mips = t->GetLevelCount() > 1;
        uint32_t mip = mips ? get(TextureStageState::MipFilter) : uint32_t(TextureFilter::None);
        bool min_linear = get(TextureStageState::MinFilter) >= uint32_t(TextureFilter::Linear);
        bool mag_linear = get(TextureStageState::MagFilter) >= uint32_t(TextureFilter::Linear);
        GLint min;
        if (mip == uint32_t(TextureFilter::None))
            min = min_linear ? GL_LINEAR : GL_NEAREST;
        else if (mip == uint32_t(TextureFilter::Point))
            min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        sampler[0] = uint32_t(min);
        // Direct3D's "maximum" mip level is the most detailed one it may use.
        sampler[1] = std::min(get(TextureStageState::MaxMipLevel), t->GetLevelCount() - 1);
        sampler[2] = mag_linear ? GL_LINEAR : GL_NEAREST;
        sampler[3] = uint32_t(GlAddress(get(TextureStageState::AddressU)));
        sampler[4] = uint32_t(GlAddress(get(TextureStageState::AddressV)));
        float border[4];
        ArgbToFloats(get(TextureStageState::BorderColor), border);
        std::memcpy(&sampler[5], border, sizeof border);
        // Bound, current and sampled as wanted: nothing to tell GL.
        if (bound_[unit] == serial && t->UpToDate() && t->SamplerIs(sampler)) return;
    } else if (bound_[unit] == 0) {
        return;
    }
    gl_->ActiveTexture(GLenum(GL_TEXTURE0 + unit));
    bound_[unit] = serial;
    if (!t) {
        glBindTexture(GL_TEXTURE_2D, white_texture_);
        return;
    }
    t->Bind();
    if (t->SamplerIs(sampler)) return;
    t->SetSampler(sampler);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(sampler[0]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, GLint(sampler[1]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(sampler[2]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(sampler[3]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(sampler[4]));
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, reinterpret_cast<const float*>(&sampler[5]));
}

void GlDevice::ApplyStages(int specular_unit) {
    const GLint specular = specular_unit >= 0 ? GLint(GL_TEXTURE0 + specular_unit) : GLint(GL_PRIMARY_COLOR);
    float factor[4];
    ArgbToFloats(state_.render_states[uint32_t(RenderState::TextureFactor)], factor);
    bool ended = false;
    for (uint32_t unit = 0; unit < texture_units_; ++unit) {
        const auto& ss = state_.stage_states[unit];
        auto get = [&](TextureStageState s) { return ss[uint32_t(s)]; };
        uint32_t color_op = get(TextureStageState::ColorOp);
        // The first stage whose colour operation is off ends the cascade.
        if (ended || color_op == uint32_t(TextureOp::Disable)) ended = true;
        Texture* texture = state_.textures[unit].get();
        cache_.Begin();
        cache_.Add(uint32_t(ended ? (int(unit) == specular_unit ? 1 : 0) : 2));
        if (!ended) {
            cache_.Add(ss);
            cache_.Add(factor);
            cache_.Add(specular);
            cache_.Add(uint32_t(dynamic_cast<GlTexture*>(texture) != nullptr));
        }
        const bool env_changed = cache_.Changed(GlStateCache::Block(GlStateCache::kFirstStage + unit));
        if (!ended) BindTexture(unit, texture);
        if (!env_changed) continue;
        gl_->ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        if (ended) {
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_3D);
            if (int(unit) == specular_unit) {
                // Passes the stages' result on; only read by them.
                glBindTexture(GL_TEXTURE_3D, specular_texture_);
                glEnable(GL_TEXTURE_3D);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                SetupCombine(false, uint32_t(TextureOp::SelectArg1), TextureArg::Current, 0, 0, false, specular);
                SetupCombine(true, uint32_t(TextureOp::SelectArg1), TextureArg::Current, 0, 0, false, specular);
            }
            continue;
        }
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                  dynamic_cast<GlTexture*>(texture) ? BitsFloat(get(TextureStageState::MipMapLodBias)) : 0.0f);
        glDisable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        SetupCombine(false, color_op, get(TextureStageState::ColorArg1), get(TextureStageState::ColorArg2),
                     get(TextureStageState::ColorArg0), gl_->modulate_add, specular);
        uint32_t alpha_op = get(TextureStageState::AlphaOp);
        // An alpha operation that is off passes the alpha on unchanged.
        if (alpha_op == uint32_t(TextureOp::Disable))
            SetupCombine(true, uint32_t(TextureOp::SelectArg1), TextureArg::Current, 0, 0, false, specular);
        else
            SetupCombine(true, alpha_op, get(TextureStageState::AlphaArg1), get(TextureStageState::AlphaArg2),
                         get(TextureStageState::AlphaArg0), gl_->modulate_add, specular);
    }
}

GlDevice::SpecularUse GlDevice::StagesReadSpecular() const {
    bool specular = false, diffuse = false;
    for (uint32_t unit = 0; unit < texture_units_; ++unit) {
        const auto& ss = state_.stage_states[unit];
        auto get = [&](TextureStageState s) { return ss[uint32_t(s)]; };
        if (get(TextureStageState::ColorOp) == uint32_t(TextureOp::Disable)) break;
        const bool alpha_on = get(TextureStageState::AlphaOp) != uint32_t(TextureOp::Disable);
        // Stage 0's "current" is the diffuse colour.
        if (unit == 0 && !alpha_on) diffuse = true;
        // The arguments each operation reads.
        auto reads = [&](uint32_t op, TextureStageState a0, TextureStageState a1, TextureStageState a2) {
            // Every draw asks this, so the list of arguments stays off the heap.
            std::array<TextureStageState, 3> args{a1, a2};
            size_t count = 2;
            if (TextureOp(op) == TextureOp::SelectArg1) args = {a1}, count = 1;
            if (TextureOp(op) == TextureOp::SelectArg2) args = {a2}, count = 1;
            if (TextureOp(op) == TextureOp::Lerp || TextureOp(op) == TextureOp::MultiplyAdd)
                args = {a0, a1, a2}, count = 3;
            for (size_t i = 0; i < count; ++i) {
                const TextureStageState arg = args[i];
                const uint32_t select = get(arg) & TextureArg::SelectMask;
                if (select == TextureArg::Specular) specular = true;
                if (select == TextureArg::Diffuse || (unit == 0 && select == TextureArg::Current)) diffuse = true;
            }
        };
        reads(get(TextureStageState::ColorOp), TextureStageState::ColorArg0, TextureStageState::ColorArg1,
              TextureStageState::ColorArg2);
        if (alpha_on)
            reads(get(TextureStageState::AlphaOp), TextureStageState::AlphaArg0, TextureStageState::AlphaArg1,
                  TextureStageState::AlphaArg2);
    }
    if (!specular) return SpecularUse::None;
    return diffuse ? SpecularUse::WithDiffuse : SpecularUse::Instead;
}

void GlDevice::OnCall(const char* name, uint32_t, uint32_t, uint32_t) {
    if (!has_waiting_) return;
    // These look for a real change themselves (a draw is what may join the one waiting).
    for (const char* own : {"DrawPrimitive", "SetRenderState", "SetTextureStageState", "SetTexture"})
        if (std::strcmp(name, own) == 0) return;
    DrawWaiting();
}

Result GlDevice::SetRenderState(RenderState state, uint32_t value) {
    const uint32_t index = uint32_t(state);
    if (has_waiting_ && (index >= kRenderStateCount || state_.render_states[index] != value)) DrawWaiting();
    return DeviceBase::SetRenderState(state, value);
}

Result GlDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const uint32_t index = uint32_t(state);
    if (has_waiting_ && (stage >= kMaxTextureStages || index >= kTextureStageStateCount ||
                         state_.stage_states[stage][index] != value))
        DrawWaiting();
    return DeviceBase::SetTextureStageState(stage, state, value);
}

Result GlDevice::SetTexture(uint32_t stage, TexturePtr texture) {
    if (has_waiting_ && (stage >= kMaxTextureStages || state_.textures[stage] != texture)) DrawWaiting();
    if (auto* t = dynamic_cast<GlTexture*>(texture.get()); t && !t->OfDevice(alive_)) {
        t->Adopt(alive_);
        RememberMade(&textures_made_, texture);
    }
    return DeviceBase::SetTexture(stage, std::move(texture));
}

void GlDevice::LeaveProgram() {
    ReleaseProgram(this);
    programs_.Release();
}

void GlDevice::DrawWaiting() {
    if (!has_waiting_) return;
    has_waiting_ = false;
    ReleaseWaitingDraw(this);
    DrawNow(waiting_);
}

Result GlDevice::ExecuteDraw(const DrawCall& call) {
    if (!usable_) return Result::NotAvailable;
    const bool list = call.type == PrimitiveType::TriangleList || call.type == PrimitiveType::LineList ||
                      call.type == PrimitiveType::PointList;
    const bool joinable = list && !call.user_memory && !call.indices;
    if (has_waiting_) {
        if (joinable && call.type == waiting_.type && call.fvf == waiting_.fvf && call.stride == waiting_.stride &&
            call.vertices == waiting_.vertices + size_t(waiting_.vertex_count) * waiting_.stride) {
            waiting_.primitive_count += call.primitive_count;
            waiting_.vertex_count += call.vertex_count;
            return Result::Ok;
        }
        DrawWaiting();
    }
    if (!joinable) return DrawNow(call);
    waiting_ = call;
    has_waiting_ = true;
    HoldWaitingDraw(this);
    return Result::Ok;
}

void WatchDrawSetUps(std::function<bool(const DrawSetUp&)> watcher) { g_set_up_watcher = std::move(watcher); }
bool WatchingDrawSetUps() { return bool(g_set_up_watcher); }
uint64_t FramesPresented() { return g_frames_presented; }

Result GlDevice::DrawNow(const DrawCall& call) {
    if (g_set_up_watcher && !g_set_up_watcher(DrawSetUpOf(state_, call, ActiveStages(state_, texture_units_))))
        g_set_up_watcher = nullptr;
    if (foreign_drawings_ != ForeignGlDrawings()) ForgetGlState();
    if (programs_.Built()) {
        const uint32_t stages = ActiveStages(state_, texture_units_);
        if (stages <= kProgramStages) return DrawThroughProgram(call, stages);
    }
    return DrawFixedFunction(call);
}

Result GlDevice::DrawFixedFunction(const DrawCall& call) {
    LeaveProgram();
    const uint32_t fvf = call.fvf;
    const auto [pretransformed, has_normal, has_diffuse, has_specular, sets] = FieldsOf(fvf);

    const VertexOffsets offsets = OffsetsOf(fvf);
    const uint32_t normal_offset = offsets.normal, diffuse_offset = offsets.diffuse;
    const uint32_t specular_offset = offsets.specular, tex_offset = offsets.tex;

    const auto& rs = state_.render_states;
    // GL's combine has no specular source: a draw whose stages read the specular colour and not
    // the diffuse one gets the specular colour as its primary colour.
    // Beside the diffuse colour it comes from a spare unit's colour-from-coordinates texture.
    const SpecularUse specular_use = StagesReadSpecular();
    const bool specular_as_primary = specular_use == SpecularUse::Instead;
    const uint32_t stages = ActiveStages(state_, texture_units_);
    const int specular_unit =
        specular_use == SpecularUse::WithDiffuse && specular_texture_ && stages < texture_units_ ? int(stages) : -1;
    // GL lights point and spot lights without Direct3D's range and inner cone: draws they reach
    // are lit on the CPU (per vertex, as Direct3D lights), and so are lit draws whose stages
    // read the lit specular colour.
    const bool cpu_lighting = !pretransformed && has_normal && rs[uint32_t(RenderState::Lighting)] != 0 &&
                              (specular_as_primary || specular_unit >= 0 ||
                               NeedsVertexLighting(state_, caps_.max_active_lights));
    bool lighting = !pretransformed && rs[uint32_t(RenderState::Lighting)] != 0 && !cpu_lighting;

    // Colour tracking goes off before the material is set: while it is on, GL keeps the tracked
    // material colours from the vertex colours of the draw before.
    glDisable(GL_COLOR_MATERIAL);
    ApplyRasterState(false);
    ApplyTransformsAndLights(pretransformed, cpu_lighting);
    ApplyStages(specular_unit);

    // Where the vertices and indices come from: a buffer's own buffer object, or the stream
    // buffer for a draw from memory. What the CPU makes (positions of screen vertices with their
    // 1/w restored so texture coordinates are interpolated in perspective, lit colours, colours
    // swizzled where GL cannot read B, G, R, A) goes to the stream buffer too, for the vertices
    // the indices use only, in storage every draw reuses.
    GlVertexBuffer* vertex_copy = OwnCopy(call.vertex_buffer);
    GlIndexBuffer* index_copy = OwnCopy(call.index_buffer);
    const bool color_sum = !lighting && (has_specular || cpu_lighting) && rs[uint32_t(RenderState::SpecularEnable)] &&
                           gl_->SecondaryColorPointer;
    const bool swizzles = !gl_->vertex_bgra && (has_diffuse || has_specular);
    const bool makes_arrays =
        pretransformed || cpu_lighting || specular_as_primary || specular_unit >= 0 || swizzles;
    uint32_t first = 0, n = call.vertex_count;
    DrawnRange(call, makes_arrays || !vertex_copy, &first, &n);

    // What the draw puts in the stream buffer: each array it makes (a whole 16 bytes more for
    // its alignment), and the vertices and indices of a draw from memory.
    size_t stream_bytes = 0;
    auto reserve = [&](size_t bytes) { stream_bytes += bytes + 16; };
    if (pretransformed) reserve(size_t(n) * (16 + 4));
    if (specular_as_primary || cpu_lighting || (has_diffuse && swizzles)) reserve(size_t(n) * 4);
    if (color_sum && (cpu_lighting || swizzles)) reserve(size_t(n) * 4);
    if (specular_unit >= 0) reserve(size_t(n) * 12);
    if (!vertex_copy) reserve(size_t(n) * call.stride);
    if (call.indices && !index_copy) reserve(size_t(call.index_count) * call.index_size);
    VertexFeed feed(call, vertex_copy, *buffer_functions_, stream_, first, n, stream_bytes);
    auto made = [&](const void* data, size_t size) { return feed.Made(data, size); };
    auto in_vertices = [&](uint32_t at) { return feed.InVertices(at); };
    std::vector<uint8_t>& colors = colors_;
    std::vector<uint8_t>& speculars = speculars_;
    std::vector<float>& positions = positions_;
    std::vector<float>& fog_depths = fog_depths_;
    auto swizzle = [&](uint32_t at, std::vector<uint8_t>* out) { feed.Swizzle(at, out); };
    // A colour of the vertices: read in place as B, G, R, A where GL can, else swizzled.
    auto vertex_color = [&](uint32_t at, std::vector<uint8_t>* scratch, GLint* size) {
        if (gl_->vertex_bgra) {
            *size = GL_BGRA;
            return in_vertices(at);
        }
        swizzle(at, scratch);
        *size = 4;
        return made(scratch->data(), 4);
    };

    glEnableClientState(GL_VERTEX_ARRAY);
    if (pretransformed) {
        if (positions.size() < size_t(n) * 4) positions.resize(size_t(n) * 4);
        for (uint32_t i = first; i < n; ++i) {
            float v[4];
            std::memcpy(v, call.vertices + size_t(i) * call.stride, 16);
            float w = (v[3] > 0.0f) ? 1.0f / v[3] : 1.0f;
            positions[i * 4 + 0] = v[0] * w;
            positions[i * 4 + 1] = v[1] * w;
            positions[i * 4 + 2] = v[2] * w;
            positions[i * 4 + 3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, made(positions.data(), 16));
        if (glIsEnabled(GL_FOG)) {
            if (fog_depths.size() < n) fog_depths.resize(n);
            for (uint32_t i = first; i < n; ++i) fog_depths[i] = positions[i * 4 + 3];
            glEnableClientState(GL_FOG_COORD_ARRAY);
            gl_->FogCoordPointer(GL_FLOAT, 0, made(fog_depths.data(), 4));
        }
    } else {
        glVertexPointer(3, GL_FLOAT, GLsizei(call.stride), in_vertices(0));
    }

    if (has_normal && !pretransformed) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, GLsizei(call.stride), in_vertices(normal_offset));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
    }

    LitColors lit;
    if (cpu_lighting) lit = LightVertices(state_, caps_.max_active_lights, call.vertices, n, call.stride, fvf);
    // Vertex colours feed the material where the material sources ask for them.
    if (specular_as_primary) {
        if (cpu_lighting) colors = lit.specular;
        else if (has_specular) swizzle(specular_offset, &colors);
        else colors.assign(size_t(n) * 4, 0);
        // The lit specular colour has no alpha of its own.
        if (cpu_lighting || !has_specular)
            for (size_t i = 3; i < size_t(n) * 4; i += 4) colors[i] = 0xFF;
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, made(colors.data(), 4));
    } else if (cpu_lighting) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, made(lit.diffuse.data(), 4));
    } else if (has_diffuse) {
        GLint size = 4;
        const void* source = vertex_color(diffuse_offset, &colors, &size);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(size, GL_UNSIGNED_BYTE, size == GL_BGRA ? GLsizei(call.stride) : 0, source);
        if (lighting && rs[uint32_t(RenderState::ColorVertex)]) {
            bool diffuse = rs[uint32_t(RenderState::DiffuseMaterialSource)] == uint32_t(MaterialSource::Color1);
            bool ambient = rs[uint32_t(RenderState::AmbientMaterialSource)] == uint32_t(MaterialSource::Color1);
            bool emissive = rs[uint32_t(RenderState::EmissiveMaterialSource)] == uint32_t(MaterialSource::Color1);
            GLenum which = 0;
            if (diffuse && ambient) which = GL_AMBIENT_AND_DIFFUSE;
            else if (diffuse) which = GL_DIFFUSE;
            else if (ambient) which = GL_AMBIENT;
            else if (emissive) which = GL_EMISSION;
            if (which) {
                glColorMaterial(GL_FRONT_AND_BACK, which);
                glEnable(GL_COLOR_MATERIAL);
                // The tracked colours overwrite GL's material.
                cache_.Invalidate(GlStateCache::kMaterial);
            }
        }
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    if (color_sum) {
        glEnable(GL_COLOR_SUM);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        if (cpu_lighting) {
            gl_->SecondaryColorPointer(3, GL_UNSIGNED_BYTE, 4, made(lit.specular.data(), 4));
        } else {
            GLint size = 3;
            const void* source = vertex_color(specular_offset, &speculars, &size);
            // GL sums the secondary colour's red, green and blue only.
            if (size == GL_BGRA) gl_->SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(call.stride), source);
            else gl_->SecondaryColorPointer(3, GL_UNSIGNED_BYTE, 4, source);
        }
    } else {
        glDisable(GL_COLOR_SUM);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }

    const void* specular_coords_source = nullptr;
    if (specular_unit >= 0) {
        std::vector<float>& specular_coords = specular_coords_;
        std::vector<uint8_t>& source = specular_source_;
        if (cpu_lighting) source = lit.specular;
        else if (has_specular) swizzle(specular_offset, &source);
        else source.assign(size_t(n) * 4, 0);
        if (specular_coords.size() < size_t(n) * 3) specular_coords.resize(size_t(n) * 3);
        for (size_t i = first; i < size_t(n); ++i)
            for (int k = 0; k < 3; ++k) specular_coords[i * 3 + k] = 0.25f + 0.5f * float(source[i * 4 + k]) / 255.0f;
        specular_coords_source = made(specular_coords.data(), 12);
    }
    for (uint32_t unit = 0; unit < texture_units_; ++unit) {
        gl_->ClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        uint32_t index = state_.stage_states[unit][uint32_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        if (int(unit) == specular_unit) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            feed.BindArray(stream_.Name());
            glTexCoordPointer(3, GL_FLOAT, 0, specular_coords_source);
        } else if (index < sets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, GLsizei(call.stride), in_vertices(tex_offset + index * 8));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    gl_->ClientActiveTexture(GL_TEXTURE0);

    if (lighting) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);

    feed.Draw(index_copy);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    for (uint32_t unit = 0; unit < texture_units_; ++unit) {
        gl_->ClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl_->ClientActiveTexture(GL_TEXTURE0);
    gl_->ActiveTexture(GL_TEXTURE0);
    return Result::Ok;
}


namespace {

// Colours lit on the CPU as R, G, B, A into the byte order the vertex colours have.
void ToVertexOrder(std::vector<uint8_t>* rgba, bool bgra, bool opaque) {
    for (size_t i = 0; i + 3 < rgba->size(); i += 4) {
        if (bgra) std::swap((*rgba)[i], (*rgba)[i + 2]);
        if (opaque) (*rgba)[i + 3] = 0xFF;
    }
}

void PutColor(const ColorValue& c, float* out) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

}  // namespace

void GlDevice::SetProgramInputs(bool pretransformed, bool lighting, uint32_t stages) {
    const auto& rs = state_.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };
    GlPrograms& p = programs_;
    auto set = [&](GlUniform u, const float* v, size_t n) { p.Set(u, v, n); };

    Matrix world_view, projection;
    if (pretransformed) {
        // Screen pixels (y down) with Direct3D's pixel centres; z is the window depth.
        const double l = -kPixelShift, r = double(desc_.width) - kPixelShift;
        const double t = -kPixelShift, b = double(desc_.height) - kPixelShift;
        projection.m[0][0] = float(2.0 / (r - l));
        projection.m[3][0] = float(-(r + l) / (r - l));
        projection.m[1][1] = float(2.0 / (t - b));
        projection.m[3][1] = float(-(t + b) / (t - b));
        projection.m[2][2] = 2.0f;
        projection.m[3][2] = -1.0f;
    } else {
        world_view = state_.world * state_.view;
        projection = state_.projection * ClipCorrection(state_.viewport);
    }
    set(kUniformWorldView, &world_view.m[0][0], 16);
    set(kUniformProjection, &projection.m[0][0], 16);

    if (lighting && !cpu_lit_ && p.Reads(kUniformMaterial)) {
        Matrix inverse;
        if (!MatrixInverse(world_view, &inverse)) inverse = Matrix{};
        // The normals turn with the inverse transpose; GL reads the rows given as columns.
        float normal[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normal[r * 3 + c] = inverse.m[c][r];
        set(kUniformNormalMatrix, normal, 9);
        const MaterialDesc& m = state_.material;
        float material[20] = {};
        PutColor(m.diffuse, material);
        PutColor(m.ambient, material + 4);
        PutColor(m.specular, material + 8);
        PutColor(m.emissive, material + 12);
        material[16] = m.power;
        set(kUniformMaterial, material, 20);
        float ambient[4];
        ArgbToFloats(get(RenderState::Ambient), ambient);
        set(kUniformSceneAmbient, ambient, 4);
        float lights[(1 + 4 * kProgramLights) * 4] = {};
        uint32_t count = 0;
        for (const auto& [index, slot] : state_.lights) {
            if (!slot.enabled || count >= std::min(caps_.max_active_lights, kProgramLights)) continue;
            float* at = lights + 4 + count * 16;
            const Vector3 to_light = Vec3Normalize(Vec3TransformNormal(-slot.light.direction, state_.view));
            at[0] = to_light.x, at[1] = to_light.y, at[2] = to_light.z;
            PutColor(slot.light.diffuse, at + 4);
            PutColor(slot.light.specular, at + 8);
            PutColor(slot.light.ambient, at + 12);
            ++count;
        }
        if (count) set(kUniformLights, lights, 4 + count * 16);
    }

    if (p.Reads(kUniformFactorTerms)) {
        // The constant weights of the stages that read the texture factor.
        float factor_terms[kProgramStages * 3 * 4] = {};
        for (uint32_t unit = 0; unit < stages; ++unit) {
            const StageTerms t = BuildStageTerms(state_.stage_states[unit], get(RenderState::TextureFactor));
            const StageTerm* terms[3] = {&t.l, &t.p, &t.q};
            for (uint32_t k = 0; k < 3; ++k)
                std::copy_n(terms[k]->weights[kInputConstant].begin(), 4, factor_terms + (unit * 3 + k) * 4);
        }
        set(kUniformFactorTerms, factor_terms, stages * 3 * 4);
    }

    if (p.Reads(kUniformFog)) {
        float fog[4] = {0.0f, 1.0f, 0.0f, 0.0f}, fog_color[4];
        ArgbToFloats(get(RenderState::FogColor), fog_color);
        fog_color[3] = 0.0f;
        const float start = BitsFloat(get(RenderState::FogStart)), end = BitsFloat(get(RenderState::FogEnd));
        const float density = BitsFloat(get(RenderState::FogDensity));
        constexpr float kLog2e = 1.44269504f;
        switch (DrawnFog(rs, pretransformed)) {
            case FogMode::Linear:
                if (end != start) fog[0] = -1.0f / (end - start), fog[1] = end / (end - start);
                break;
            case FogMode::Exp: fog[2] = density * kLog2e; break;
            case FogMode::Exp2: fog[3] = density * density * kLog2e; break;
            default: break;
        }
        set(kUniformFog, fog, 4);
        set(kUniformFogColor, fog_color, 4);
    }

    if (p.Reads(kUniformAlphaReference)) {
        const float reference[4] = {float(get(RenderState::AlphaRef) & 0xFF), 0.0f, 0.0f, 0.0f};
        set(kUniformAlphaReference, reference, 4);
    }
}

Result GlDevice::DrawThroughProgram(const DrawCall& call, uint32_t stages) {
    const uint32_t fvf = call.fvf;
    const auto [pretransformed, has_normal, has_diffuse, has_specular, sets] = FieldsOf(fvf);
    const VertexOffsets offsets = OffsetsOf(fvf);
    const auto& rs = state_.render_states;
    const bool lighting = !pretransformed && rs[uint32_t(RenderState::Lighting)] != 0;
    // Point and spot lights end at their range and have two cone angles: those draws are lit
    // on the CPU and come with their colours.
    cpu_lit_ = lighting && has_normal && NeedsVertexLighting(state_, caps_.max_active_lights);

    ApplyRasterState(true);
    cache_.Begin();
    cache_.Add(pretransformed ? 3u : 2u);
    cache_.Add(desc_.height);
    cache_.Add(state_.viewport);
    if (cache_.Changed(GlStateCache::kProjection)) {
        if (pretransformed) {
            glViewport(0, 0, GLsizei(desc_.width), GLsizei(desc_.height));
            glDepthRange(0.0, 1.0);
        } else {
            ApplyViewport();
        }
    }
    if (pretransformed) {
        // Clipped to the viewport that is set, as every other draw.
        const Viewport& vp = state_.viewport;
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(vp.x), GLint(desc_.height) - GLint(vp.y + vp.height), GLsizei(vp.width), GLsizei(vp.height));
    }
    // The program stays current for the next draw; whatever else draws with GL (ImGui, the
    // window's notices, another device) flushes or holds first, which puts it away.
    HoldProgram(this);
    const FogMode fog = DrawnFog(rs, pretransformed);
    const uint32_t fog_kind = fog == FogMode::None ? 0 : fog == FogMode::Linear ? 1 : 2;
    ProgramDraw draw;
    draw.fvf = fvf;
    draw.stages = stages;
    draw.fog = fog_kind;
    draw.cpu_lit = cpu_lit_;
    draw.max_lights = caps_.max_active_lights;
    const ProgramKey key = ProgramKeyOf(state_, draw);
    if (!programs_.Use(key)) {
        ForgetGlState();
        return DrawFixedFunction(call);
    }
    SetProgramInputs(pretransformed, lighting, stages);
    for (uint32_t unit = 0; unit < stages; ++unit) {
        Texture* texture = state_.textures[unit].get();
        BindTexture(unit, texture);
        const float bias =
            dynamic_cast<GlTexture*>(texture) ? BitsFloat(state_.stage_states[unit][uint32_t(TextureStageState::MipMapLodBias)]) : 0.0f;
        if (unit_bias_[unit] != bias || !unit_bias_known_[unit]) {
            gl_->ActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
            unit_bias_[unit] = bias;
            unit_bias_known_[unit] = true;
        }
    }
    // The units past the draw's stages are left with nothing: the renderer builds its code from
    // what every unit holds, sampled or not, so a draw's code then follows from its own state
    // alone, whatever drew before it (which a warm-up drawing the same state relies on).
    for (uint32_t unit = stages; unit < std::min(texture_units_, kProgramStages); ++unit) {
        if (bound_[unit] == kNothingBound && unit_bias_known_[unit] && unit_bias_[unit] == 0.0f) continue;
        gl_->ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
        bound_[unit] = kNothingBound;
        unit_bias_[unit] = 0.0f;
        unit_bias_known_[unit] = true;
    }

    GlVertexBuffer* vertex_copy = OwnCopy(call.vertex_buffer);
    GlIndexBuffer* index_copy = OwnCopy(call.index_buffer);
    const bool swizzles = !gl_->vertex_bgra && (has_diffuse || has_specular);
    const bool makes_arrays = pretransformed || cpu_lit_ || swizzles;
    uint32_t first = 0, n = call.vertex_count;
    DrawnRange(call, makes_arrays || !vertex_copy, &first, &n);

    size_t stream_bytes = 0;
    auto reserve = [&](size_t bytes) { stream_bytes += bytes + 16; };
    if (pretransformed) reserve(size_t(n) * 16);
    if (cpu_lit_) reserve(size_t(n) * 8);
    else if (swizzles) reserve(size_t(n) * 8);
    if (!vertex_copy) reserve(size_t(n) * call.stride);
    if (call.indices && !index_copy) reserve(size_t(call.index_count) * call.index_size);
    VertexFeed feed(call, vertex_copy, *buffer_functions_, stream_, first, n, stream_bytes);

    const GlProgramFunctions& pf = programs_.Functions();
    const GLsizei stride = GLsizei(call.stride);
    auto attribute = [&](GlAttribute a, GLint size, GLenum type, bool normalized, GLsizei step, const void* at) {
        pf.EnableVertexAttribArray(a);
        pf.VertexAttribPointer(a, size, type, normalized ? GL_TRUE : GL_FALSE, step, at);
    };
    // Each input at its own place in every program; a program reads only those its vertices have.
    if (pretransformed) {
        std::vector<float>& positions = positions_;
        if (positions.size() < size_t(n) * 4) positions.resize(size_t(n) * 4);
        // 1/w restored, so texture coordinates are interpolated in perspective; w is the fog depth.
        for (uint32_t i = first; i < n; ++i) {
            float v[4];
            std::memcpy(v, call.vertices + size_t(i) * call.stride, 16);
            const float w = (v[3] > 0.0f) ? 1.0f / v[3] : 1.0f;
            positions[i * 4 + 0] = v[0] * w;
            positions[i * 4 + 1] = v[1] * w;
            positions[i * 4 + 2] = v[2] * w;
            positions[i * 4 + 3] = w;
        }
        attribute(kAttribPosition, 4, GL_FLOAT, false, 0, feed.Made(positions.data(), 16));
    } else {
        attribute(kAttribPosition, 3, GL_FLOAT, false, stride, feed.InVertices(0));
    }
    if (has_normal && !pretransformed) attribute(kAttribNormal, 3, GL_FLOAT, false, stride, feed.InVertices(offsets.normal));

    const GLint color_size = gl_->vertex_bgra ? GL_BGRA : 4;
    auto color = [&](GlAttribute a, bool present, uint32_t at, std::vector<uint8_t>* scratch) {
        if (!present) return;
        if (gl_->vertex_bgra) return attribute(a, GL_BGRA, GL_UNSIGNED_BYTE, true, stride, feed.InVertices(at));
        feed.Swizzle(at, scratch);
        attribute(a, 4, GL_UNSIGNED_BYTE, true, 0, feed.Made(scratch->data(), 4));
    };
    if (cpu_lit_) {
        LitColors lit = LightVertices(state_, caps_.max_active_lights, call.vertices, n, call.stride, fvf);
        ToVertexOrder(&lit.diffuse, gl_->vertex_bgra, false);
        // The lit specular colour has no alpha of its own.
        ToVertexOrder(&lit.specular, gl_->vertex_bgra, true);
        colors_.swap(lit.diffuse);
        speculars_.swap(lit.specular);
        attribute(kAttribDiffuse, color_size, GL_UNSIGNED_BYTE, true, 0, feed.Made(colors_.data(), 4));
        attribute(kAttribSpecular, color_size, GL_UNSIGNED_BYTE, true, 0, feed.Made(speculars_.data(), 4));
    } else {
        color(kAttribDiffuse, has_diffuse, offsets.diffuse, &colors_);
        color(kAttribSpecular, has_specular, offsets.specular, &speculars_);
    }
    for (uint32_t unit = 0; unit < stages; ++unit) {
        const uint32_t index = state_.stage_states[unit][uint32_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        if (index < sets)
            attribute(GlAttribute(kAttribTexCoord0 + unit), 2, GL_FLOAT, false, stride, feed.InVertices(offsets.tex + index * 8));
    }

    feed.Draw(index_copy);
    for (uint32_t a = 0; a < kAttribCount; ++a) pf.DisableVertexAttribArray(a);
    gl_->ActiveTexture(GL_TEXTURE0);
    return Result::Ok;
}

}  // namespace platform
