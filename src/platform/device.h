#pragma once
// The rendering device: Direct3D 8's fixed-function pipeline as the engine uses it, over OpenGL
// (GlDevice) or recorded for tests (RecordingDevice). Codes that reach files or logic keep their
// Direct3D numbers.
#include <cstdint>

#include "platform/result.h"
#include "platform/math.h"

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
    D16 = 80,
    D24S8 = 75,
    D24X8 = 77,
    D32 = 71,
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

class Device {
public:
    virtual ~Device() = default;

    // Frame.
    virtual DeviceState TestCooperativeLevel() = 0;
    virtual Result Reset(const BackBufferDesc& desc) = 0;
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
};

}  // namespace platform
