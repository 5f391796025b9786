#pragma once
// The rendering device: Direct3D 8's fixed-function pipeline as the engine uses it, over OpenGL
// (GlDevice) or recorded for tests (RecordingDevice). Codes that reach files or logic keep their
// Direct3D numbers, and every state starts at Direct3D's default and persists until changed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/result.h"

namespace platform {

// Direct3D pixel-format numbers.
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
    DXT1 = 0x31545844,
    DXT3 = 0x33545844,
    DXT5 = 0x35545844,
};

struct BackBufferDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::X8R8G8B8;
    uint32_t multisample_type = 0;
};

// The capability fields the engine reads.
struct DeviceCaps {
    uint32_t max_texture_width = 2048;
    uint32_t max_texture_height = 2048;
    uint32_t max_simultaneous_textures = 4;
    uint32_t max_texture_blend_stages = 8;
    uint32_t max_active_lights = 8;
    uint32_t max_primitive_count = 0xFFFFF;
    uint32_t max_vertex_index = 0xFFFFFF;
    bool hardware_transform_and_light = true;
    bool texture_pow2_only = false;
    bool supports_wireframe = true;
};

enum class TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2, ClearStencil = 4 };

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float min_z = 0.0f, max_z = 1.0f;
};

// What TestCooperativeLevel reports.
enum class DeviceState { Ok, Lost, NeedsReset };

// ---------------------------------------------------------------------------------------------
// Render states (Direct3D 8 numbers). Float states hold the float's bit pattern, as on
// Direct3D: use SetRenderStateFloat / GetRenderStateFloat.
enum class RenderState : uint32_t {
    ZEnable = 7,                  // ZBufferType, default True
    FillMode = 8,                 // FillMode, default Solid
    ShadeMode = 9,                // ShadeMode, default Gouraud
    ZWriteEnable = 14,            // default 1
    AlphaTestEnable = 15,         // default 0
    LastPixel = 16,               // default 1
    SrcBlend = 19,                // BlendFactor, default One
    DestBlend = 20,               // BlendFactor, default Zero
    CullMode = 22,                // CullMode, default Ccw
    ZFunc = 23,                   // CompareFunc, default LessEqual
    AlphaRef = 24,                // 0..255, default 0
    AlphaFunc = 25,               // CompareFunc, default Always
    DitherEnable = 26,            // default 0
    AlphaBlendEnable = 27,        // default 0
    FogEnable = 28,               // default 0
    SpecularEnable = 29,          // default 0
    FogColor = 34,                // ARGB, default 0
    FogTableMode = 35,            // FogMode, default None
    FogStart = 36,                // float, default 0
    FogEnd = 37,                  // float, default 1
    FogDensity = 38,              // float, default 1
    ZBias = 47,                   // 0..16, default 0
    RangeFogEnable = 48,          // default 0
    StencilEnable = 52,           // default 0
    StencilFail = 53,             // default 1 (keep)
    StencilZFail = 54,            // default 1
    StencilPass = 55,             // default 1
    StencilFunc = 56,             // CompareFunc, default Always
    StencilRef = 57,              // default 0
    StencilMask = 58,             // default 0xFFFFFFFF
    StencilWriteMask = 59,        // default 0xFFFFFFFF
    TextureFactor = 60,           // ARGB, default 0xFFFFFFFF
    Wrap0 = 128,                  // default 0
    Clipping = 136,               // default 1
    Lighting = 137,               // default 1
    Ambient = 139,                // ARGB, default 0
    FogVertexMode = 140,          // FogMode, default None
    ColorVertex = 141,            // default 1
    LocalViewer = 142,            // default 1
    NormalizeNormals = 143,       // default 0
    DiffuseMaterialSource = 145,  // MaterialSource, default Color1
    SpecularMaterialSource = 146, // MaterialSource, default Color2
    AmbientMaterialSource = 147,  // MaterialSource, default Material
    EmissiveMaterialSource = 148, // MaterialSource, default Material
    VertexBlend = 151,            // default 0
    ClipPlaneEnable = 152,        // default 0
    PointSize = 154,              // float, default 1
    PointSizeMin = 155,           // float, default 1
    PointSpriteEnable = 156,      // default 0
    PointScaleEnable = 157,       // default 0
    PointScaleA = 158,            // float, default 1
    PointScaleB = 159,            // float, default 0
    PointScaleC = 160,            // float, default 0
    MultisampleAntialias = 161,   // default 1
    MultisampleMask = 162,        // default 0xFFFFFFFF
    PointSizeMax = 166,           // float, default 64
    ColorWriteEnable = 168,       // default 0xF
    BlendOp = 171,                // BlendOp, default Add
};
inline constexpr uint32_t kRenderStateCount = 176;

enum class ZBufferType : uint32_t { False = 0, True = 1, UseW = 2 };
enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class CullMode : uint32_t { None = 1, Cw = 2, Ccw = 3 };
enum class CompareFunc : uint32_t {
    Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7,
    Always = 8,
};
// Blend codes 1 to 13 (files and scripts give them as numbers).
enum class BlendFactor : uint32_t {
    Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
    DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
    BothSrcAlpha = 12, BothInvSrcAlpha = 13,
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class MaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };

// The default value Direct3D gives a render state (0 for the states it has no use for).
uint32_t DefaultRenderState(RenderState state);

inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Texture stages. Direct3D 8 keeps the sampler states (address, filters, LOD bias) among the
// stage states; so do we, with its numbers.
inline constexpr uint32_t kMaxTextureStages = 8;

enum class TextureStageState : uint32_t {
    ColorOp = 1,         // TextureOp; stage 0 Modulate, others Disable
    ColorArg1 = 2,       // TextureArg, default Texture
    ColorArg2 = 3,       // TextureArg, default Current
    AlphaOp = 4,         // TextureOp; stage 0 SelectArg1, others Disable
    AlphaArg1 = 5,       // default Texture
    AlphaArg2 = 6,       // default Current
    TexCoordIndex = 11,  // default: the stage's own number
    AddressU = 13,       // TextureAddress, default Wrap
    AddressV = 14,       // default Wrap
    BorderColor = 15,    // ARGB, default 0
    MagFilter = 16,      // TextureFilter, default Point
    MinFilter = 17,      // default Point
    MipFilter = 18,      // default None
    MipMapLodBias = 19,  // float, default 0
    MaxMipLevel = 20,    // default 0
    MaxAnisotropy = 21,  // default 1
    TextureTransformFlags = 24,
    AddressW = 25,
    ColorArg0 = 26,      // default Current
    AlphaArg0 = 27,      // default Current
    ResultArg = 28,      // default Current
};
inline constexpr uint32_t kTextureStageStateCount = 29;

enum class TextureOp : uint32_t {
    Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2x = 5, Modulate4x = 6,
    Add = 7, AddSigned = 8, AddSigned2x = 9, Subtract = 10, AddSmooth = 11,
    BlendDiffuseAlpha = 12, BlendTextureAlpha = 13, BlendFactorAlpha = 14,
    BlendTextureAlphaPm = 15, BlendCurrentAlpha = 16, Premodulate = 17,
    ModulateAlphaAddColor = 18, ModulateColorAddAlpha = 19, ModulateInvAlphaAddColor = 20,
    ModulateInvColorAddAlpha = 21, BumpEnvMap = 22, BumpEnvMapLuminance = 23, DotProduct3 = 24,
    MultiplyAdd = 25, Lerp = 26,
};

// Stage arguments; the two modifiers are or-ed onto an argument.
namespace TextureArg {
inline constexpr uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3, Specular = 4,
                          Temp = 5, SelectMask = 0x0F, Complement = 0x10, AlphaReplicate = 0x20;
}

enum class TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };

uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state);

// ---------------------------------------------------------------------------------------------
// Lights and materials, as Direct3D's records.
enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

// The defaults are those Direct3D gives a light that is enabled without being set: a white
// directional light along +z.
struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse{1, 1, 1, 0};
    ColorValue specular{0, 0, 0, 0};
    ColorValue ambient{0, 0, 0, 0};
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0;
    float phi = 0;
};

// Direct3D's material record. (The shell's `Material` class wraps one of these.)
struct MaterialDesc {
    ColorValue diffuse{0, 0, 0, 0};
    ColorValue ambient{0, 0, 0, 0};
    ColorValue specular{0, 0, 0, 0};
    ColorValue emissive{0, 0, 0, 0};
    float power = 0;
};

// ---------------------------------------------------------------------------------------------
// Vertex formats by their Direct3D codes. Colours are 0xAARRGGBB, stored as bytes B, G, R, A.
namespace Fvf {
inline constexpr uint32_t Xyz = 0x002, XyzRhw = 0x004, PositionMask = 0x00E, Normal = 0x010,
                          PSize = 0x020, Diffuse = 0x040, Specular = 0x080, Tex0 = 0x000,
                          Tex1 = 0x100, Tex2 = 0x200, TexCountMask = 0xF00, TexCountShift = 8;
}

// The byte size of one vertex of the format, or 0 when the format is not one we draw (no
// position, a blend-weight position, more than two texture sets).
uint32_t FvfStride(uint32_t fvf);

enum class PrimitiveType : uint32_t {
    PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5,
    TriangleFan = 6,
};
// How many vertices (or indices) `count` primitives of the type take.
uint32_t VertexCountOf(PrimitiveType type, uint32_t count);

// ---------------------------------------------------------------------------------------------
// Resources. Buffers and textures keep their contents in memory (the "CPU copy"); the GL device
// draws buffers from it and uploads a texture level after each change of it.
namespace Usage {
inline constexpr uint32_t RenderTarget = 0x1, DepthStencil = 0x2, WriteOnly = 0x8,
                          Points = 0x40, Dynamic = 0x200;
}
namespace Lock {
inline constexpr uint32_t ReadOnly = 0x10, NoSysLock = 0x800, NoOverwrite = 0x1000,
                          Discard = 0x2000;
}
enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

// The bytes of a buffer that locks which may write have handed out since a device last copied
// them into memory of its own (the GL device's buffer objects): one span over all of them.
struct ChangedBytes {
    uint32_t begin = 0, end = 0;
    bool Empty() const { return begin >= end; }
    void Add(uint32_t from, uint32_t to);
    // [from, to) has been copied; the rest stays changed (as one span, when it lies on both sides).
    void Remove(uint32_t from, uint32_t to);
};

class VertexBuffer {
public:
    VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    virtual ~VertexBuffer() = default;
    uint32_t GetLength() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t GetUsage() const { return usage_; }
    uint32_t GetFvf() const { return fvf_; }
    Pool GetPool() const { return pool_; }
    // offset and size 0 lock the whole buffer. Discard promises the caller rewrites what it
    // draws; the old contents stay.
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    Result Unlock();
    bool IsLocked() const { return locked_; }
    const uint8_t* Data() const { return data_.data(); }
    uint32_t DiscardCount() const { return discards_; }
    // All of a new buffer counts as changed.
    ChangedBytes& Changed() { return changed_; }

private:
    std::vector<uint8_t> data_;
    uint32_t usage_, fvf_;
    Pool pool_;
    bool locked_ = false;
    uint32_t discards_ = 0;
    ChangedBytes changed_;
};

class IndexBuffer {
public:
    IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool);
    virtual ~IndexBuffer() = default;
    uint32_t GetLength() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t GetUsage() const { return usage_; }
    Format GetFormat() const { return format_; }
    Pool GetPool() const { return pool_; }
    uint32_t IndexSize() const { return format_ == Format::Index32 ? 4u : 2u; }
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    Result Unlock();
    bool IsLocked() const { return locked_; }
    const uint8_t* Data() const { return data_.data(); }
    // The largest index the buffer holds, found at each unlock.
    uint32_t MaxIndex() const { return max_index_; }
    ChangedBytes& Changed() { return changed_; }

private:
    std::vector<uint8_t> data_;
    uint32_t usage_;
    Format format_;
    Pool pool_;
    bool locked_ = false;
    uint32_t max_index_ = 0;
    ChangedBytes changed_;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    Pool pool = Pool::Managed;
    uint32_t size = 0;  // bytes of the level
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    uint8_t* bits = nullptr;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Whether textures of the format can be made, and the sizes of its levels.
bool IsTextureFormat(Format format);
bool IsCompressedFormat(Format format);
uint32_t BytesPerPixel(Format format);  // 0 for the block formats
// Bytes of one row (of pixels, or of 4x4 blocks) and of a whole level of the given size.
uint32_t RowPitchOf(Format format, uint32_t width);
uint32_t LevelSizeOf(Format format, uint32_t width, uint32_t height);

class Texture {
public:
    // levels 0 makes the full chain down to 1x1. Use Device::CreateTexture, which checks the
    // arguments; this constructor expects valid ones.
    Texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
            Pool pool);
    virtual ~Texture() = default;

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels_.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
    Format GetFormat() const { return format_; }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }

    // rect null locks the whole level; a rectangle of a block format must lie on 4x4 blocks.
    // bits points at the rectangle's first pixel (or block); pitch is the level's row pitch.
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Result UnlockRect(uint32_t level);

    // The CPU copy of a level, rows of RowPitchOf bytes.
    const std::vector<uint8_t>& LevelData(uint32_t level) const { return levels_.at(level).data; }
    uint32_t LevelPitch(uint32_t level) const;
    // Rises with every unlock (and every direct change), so a device knows when to upload.
    uint64_t Revision() const { return revision_; }
    uint64_t LevelRevision(uint32_t level) const { return levels_.at(level).revision; }

    // Static helpers to validate creation arguments.
    static uint32_t FullChainLength(uint32_t width, uint32_t height);

private:
    struct Level {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> data;
        bool locked = false;
        bool read_only = false;
        uint64_t revision = 0;
    };
    uint32_t width_, height_, usage_;
    Format format_;
    Pool pool_;
    std::vector<Level> levels_;
    uint64_t revision_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;
using VertexBufferPtr = std::shared_ptr<VertexBuffer>;
using IndexBufferPtr = std::shared_ptr<IndexBuffer>;

// ---------------------------------------------------------------------------------------------
class Device {
public:
    virtual ~Device() = default;

    // Frame.
    virtual DeviceState TestCooperativeLevel() = 0;
    virtual Result Reset(const BackBufferDesc& desc) = 0;
    // Clears the viewport's rectangle. color is ARGB.
    virtual Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;

    // Description.
    virtual const BackBufferDesc& GetBackBufferDesc() const = 0;
    virtual const DeviceCaps& GetCaps() const = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;

    // Transforms (row vectors, left-handed, depth 0 to 1).
    virtual Result SetTransform(TransformState state, const Matrix& m) = 0;
    virtual Matrix GetTransform(TransformState state) const = 0;

    // Render states.
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    // Enumerators, bools and other integers; a float must go through SetRenderStateFloat (its
    // bits are the state), so passing one directly does not compile.
    template <class T>
        requires(std::is_enum_v<T> || std::is_integral_v<T>)
    Result SetRenderState(RenderState state, T value) {
        return SetRenderState(state, static_cast<uint32_t>(value));
    }
    template <class T>
        requires std::is_floating_point_v<T>
    Result SetRenderState(RenderState state, T value) = delete;
    Result SetRenderStateFloat(RenderState state, float value) {
        return SetRenderState(state, FloatBits(value));
    }
    float GetRenderStateFloat(RenderState state) const { return BitsFloat(GetRenderState(state)); }

    // Texture stages and their samplers.
    virtual Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const = 0;
    template <class T>
        requires(std::is_enum_v<T> || std::is_integral_v<T>)
    Result SetTextureStageState(uint32_t stage, TextureStageState state, T value) {
        return SetTextureStageState(stage, state, static_cast<uint32_t>(value));
    }
    template <class T>
        requires std::is_floating_point_v<T>
    Result SetTextureStageState(uint32_t stage, TextureStageState state, T value) = delete;
    Result SetTextureStageStateFloat(uint32_t stage, TextureStageState state, float value) {
        return SetTextureStageState(stage, state, FloatBits(value));
    }
    virtual Result SetTexture(uint32_t stage, TexturePtr texture) = 0;
    virtual TexturePtr GetTexture(uint32_t stage) const = 0;

    // Lights (in world space) and the material.
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    // InvalidCall for a light never set nor enabled.
    virtual Result GetLight(uint32_t index, Light* light) const = 0;
    // Enabling a light never set gives it the default Light.
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual bool GetLightEnable(uint32_t index) const = 0;
    virtual Result SetMaterial(const MaterialDesc& material) = 0;
    virtual MaterialDesc GetMaterial() const = 0;

    // Resources. levels 0: the full chain.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, TexturePtr* texture) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBufferPtr* buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBufferPtr* buffer) = 0;

    // Vertex input. SetVertexFormat stands for Direct3D 8's SetVertexShader with an FVF code.
    virtual Result SetVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t GetVertexFormat() const = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBufferPtr buffer, uint32_t stride) = 0;
    virtual Result SetIndices(IndexBufferPtr buffer, uint32_t base_vertex_index) = 0;

    // Draws. Each checks its ranges against the buffers and draws nothing (InvalidCall) when
    // they do not fit.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t start_vertex,
                                 uint32_t primitive_count) = 0;
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t min_index,
                                        uint32_t num_vertices, uint32_t start_index,
                                        uint32_t primitive_count) = 0;
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitive_count,
                                   const void* vertices, uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t min_index,
                                          uint32_t num_vertices, uint32_t primitive_count,
                                          const void* indices, Format index_format,
                                          const void* vertices, uint32_t stride) = 0;

    // The back buffer's pixels in the rectangle as ARGB, top row first (screenshots, tests).
    // NotSupported where there are no pixels.
    virtual Result ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              std::vector<uint32_t>* argb) = 0;
};

}  // namespace platform
