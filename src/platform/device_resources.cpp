// Formats, defaults and the in-memory resources shared by both devices.
#include <algorithm>
#include <cstring>

#include "platform/device.h"
#include "platform/waiting_draw.h"

namespace platform {

// The value each render state holds after device creation; any state not listed reads 0.
// Float-valued states such as FogEnd and the point sizes are stored as the float's bit pattern
// through FloatBits, so that they fit the same uint32_t table.
uint32_t DefaultRenderState(RenderState state) {
    switch (state) {
        case RenderState::ZEnable: return uint32_t(ZBufferType::True);
        case RenderState::FillMode: return uint32_t(FillMode::Solid);
        case RenderState::ShadeMode: return uint32_t(ShadeMode::Gouraud);
        case RenderState::ZWriteEnable: return 1;
        case RenderState::LastPixel: return 1;
        case RenderState::SrcBlend: return uint32_t(BlendFactor::One);
        case RenderState::DestBlend: return uint32_t(BlendFactor::Zero);
        case RenderState::CullMode: return uint32_t(CullMode::Ccw);
        case RenderState::ZFunc: return uint32_t(CompareFunc::LessEqual);
        case RenderState::AlphaFunc: return uint32_t(CompareFunc::Always);
        case RenderState::FogEnd: return FloatBits(1.0f);
        case RenderState::FogDensity: return FloatBits(1.0f);
        // The three stencil operations share one default value.
        case RenderState::StencilFail:
        case RenderState::StencilZFail:
        case RenderState::StencilPass: return 1;
        case RenderState::StencilFunc: return uint32_t(CompareFunc::Always);
        case RenderState::StencilMask:
        case RenderState::StencilWriteMask: return 0xFFFFFFFFu;
        case RenderState::TextureFactor: return 0xFFFFFFFFu;
        case RenderState::Clipping: return 1;
        case RenderState::Lighting: return 1;
        case RenderState::ColorVertex: return 1;
        case RenderState::LocalViewer: return 1;
        case RenderState::DiffuseMaterialSource: return uint32_t(MaterialSource::Color1);
        case RenderState::SpecularMaterialSource: return uint32_t(MaterialSource::Color2);
        case RenderState::PointSize: return FloatBits(1.0f);
        case RenderState::PointSizeMin: return FloatBits(1.0f);
        case RenderState::PointScaleA: return FloatBits(1.0f);
        case RenderState::MultisampleAntialias: return 1;
        case RenderState::MultisampleMask: return 0xFFFFFFFFu;
        case RenderState::PointSizeMax: return FloatBits(64.0f);
        case RenderState::ColorWriteEnable: return 0xF;
        case RenderState::BlendOp: return uint32_t(BlendOp::Add);
        default: return 0;
    }
}

// Only stage 0 modulates colour and selects its first alpha argument; every later stage starts
// disabled. TexCoordIndex defaults to the stage number, so stage 2 reads coordinate set 2.
uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state) {
    switch (state) {
        case TextureStageState::ColorOp:
            return uint32_t(stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
        case TextureStageState::AlphaOp:
            return uint32_t(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        case TextureStageState::ColorArg1:
        case TextureStageState::AlphaArg1: return TextureArg::Texture;
        case TextureStageState::ColorArg2:
        case TextureStageState::AlphaArg2:
        case TextureStageState::ColorArg0:
        case TextureStageState::AlphaArg0:
        case TextureStageState::ResultArg: return TextureArg::Current;
        case TextureStageState::TexCoordIndex: return stage;
        case TextureStageState::AddressU:
        case TextureStageState::AddressV:
        case TextureStageState::AddressW: return uint32_t(TextureAddress::Wrap);
        case TextureStageState::MagFilter:
        case TextureStageState::MinFilter: return uint32_t(TextureFilter::Point);
        case TextureStageState::MipFilter: return uint32_t(TextureFilter::None);
        case TextureStageState::MaxAnisotropy: return 1;
        default: return 0;
    }
}

// Bytes per vertex, summed from the format's parts. For example, Xyz | Normal | Diffuse with one
// texture set gives 12 + 12 + 4 + 8 = 36. The result is 0 for a format this code does not size: no
// known position type, more than two sets, size bits above 0xFFFF, or a pretransformed position
// together with a normal.
uint32_t FvfStride(uint32_t fvf) {
    uint32_t size = 0;
    switch (fvf & Fvf::PositionMask) {
        case Fvf::Xyz: size = 12; break;
        case Fvf::XyzRhw: size = 16; break;
        default: return 0;
    }
    if (fvf & Fvf::Normal) size += 12;
    if (fvf & Fvf::PSize) size += 4;
    if (fvf & Fvf::Diffuse) size += 4;
    if (fvf & Fvf::Specular) size += 4;
    // The texture-set count sits in its own bit field; each set counted here is two floats, or 8
    // bytes.
    uint32_t sets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    if (sets > 2) return 0;
    // Texture-coordinate size bits (above 0xFFFF) would change the sizes; we only draw 2D sets.
    if (fvf & 0xFFFF0000u) return 0;
    if ((fvf & Fvf::XyzRhw) && (fvf & Fvf::Normal)) return 0;
    return size + sets * 8;
}

// Vertices needed for `count` primitives. For 4 triangles, a list needs 12 and a strip or fan
// needs 6; for 4 lines, a list needs 8 and a strip needs 5. A count of 0 gives 0, not the 2 or 1
// that the strip formulas would give.
uint32_t VertexCountOf(PrimitiveType type, uint32_t count) {
    if (count == 0) return 0;
    switch (type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList: return count * 2;
        case PrimitiveType::LineStrip: return count + 1;
        case PrimitiveType::TriangleList: return count * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return count + 2;
    }
    // Reached only for a type value outside the listed enumerators.
    return 0;
}

// R8G8B8 and D16 have a byte size in BytesPerPixel but are not accepted here as texture formats.
bool IsTextureFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::A4R4G4B4:
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::X1R5G5B5:
        case Format::DXT1:
        case Format::DXT3:
        case Format::DXT5: return true;
        default: return false;
    }
}

bool IsCompressedFormat(Format format) {
    return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

uint32_t BytesPerPixel(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return 4;
        case Format::R8G8B8: return 3;
        case Format::A4R4G4B4:
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::X1R5G5B5:
        case Format::D16: return 2;
        default: return 0;
    }
}

// Compressed formats are measured in 4x4 blocks: a DXT1 row 10 pixels wide is 3 blocks of 8 bytes,
// or 24 bytes, and DXT3 or DXT5 use 16 bytes a block. Even a width of 0 counts as one block. A
// format that BytesPerPixel does not know gives a pitch of 0.
uint32_t RowPitchOf(Format format, uint32_t width) {
    if (IsCompressedFormat(format)) {
        uint32_t blocks = std::max(1u, (width + 3) / 4);
        return blocks * (format == Format::DXT1 ? 8u : 16u);
    }
    return width * BytesPerPixel(format);
}

uint32_t LevelSizeOf(Format format, uint32_t width, uint32_t height) {
    // For compressed formats a row is one row of blocks: a 10x10 DXT5 level is 3 block rows of 48
    // bytes, or 144 bytes.
    uint32_t rows = IsCompressedFormat(format) ? std::max(1u, (height + 3) / 4) : height;
    return RowPitchOf(format, width) * rows;
}

// ---------------------------------------------------------------------------------------------

void ChangedBytes::Add(uint32_t from, uint32_t to) {
    // Ranges are half-open and an empty one is ignored. Because all changes are held as one
    // covering span, Add(0, 4) followed by Add(100, 104) leaves [0, 104), gap included.
    if (from >= to) return;
    if (Empty()) {
        begin = from;
        end = to;
        return;
    }
    begin = std::min(begin, from);
    end = std::max(end, to);
}

void ChangedBytes::Remove(uint32_t from, uint32_t to) {
    // The span can only shrink from one end. From [0, 100), Remove(0, 40) leaves [40, 100), while
    // Remove(40, 60) lies strictly inside and changes nothing, since one span cannot split. A
    // removal covering everything empties the span.
    if (from >= to || to <= begin || from >= end) return;
    if (from <= begin && to >= end) begin = end = 0;
    else if (from <= begin) begin = to;
    else if (to >= end) end = from;
}

// A new buffer starts with its whole length marked changed.
VertexBuffer::VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : data_(length, 0), usage_(usage), fvf_(fvf), pool_(pool), changed_{0, length} {}

Result VertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (!data || locked_) return Result::InvalidCall;
    // Offset 0 with size 0 means the whole buffer.
    if (offset == 0 && size == 0) size = GetLength();
    // The offset is checked first, so `GetLength() - offset` cannot wrap, and the check avoids the
    // overflow that `offset + size` could cause.
    if (offset > GetLength() || size > GetLength() - offset) return Result::InvalidCall;
    // Direct3D hands out memory of undefined contents: the old contents stand (a caller that
    // discards writes what it draws).
    if (flags & Lock::Discard) ++discards_;
    // Only a writable lock flushes the waiting draw and marks its range changed, whether or not
    // the caller then writes anything. The flush comes before the pointer is handed out, so it
    // runs before any write through it.
    if (!(flags & Lock::ReadOnly)) {
        FlushWaitingDraw();
        changed_.Add(offset, offset + size);
    }
    locked_ = true;
    *data = data_.data() + offset;
    return Result::Ok;
}

Result VertexBuffer::Unlock() {
    if (!locked_) return Result::InvalidCall;
    locked_ = false;
    return Result::Ok;
}

IndexBuffer::IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool)
    : data_(length, 0), usage_(usage), format_(format), pool_(pool), changed_{0, length} {}

// The same checks as VertexBuffer::Lock, with no count of discards.
Result IndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (!data || locked_) return Result::InvalidCall;
    if (offset == 0 && size == 0) size = GetLength();
    if (offset > GetLength() || size > GetLength() - offset) return Result::InvalidCall;
    if (!(flags & Lock::ReadOnly)) {
        FlushWaitingDraw();
        changed_.Add(offset, offset + size);
    }
    locked_ = true;
    *data = data_.data() + offset;
    return Result::Ok;
}

Result IndexBuffer::Unlock() {
    if (!locked_) return Result::InvalidCall;
    locked_ = false;
    // Once per lock rather than once per draw.
    max_index_ = 0;
    const size_t count = data_.size() / IndexSize();
    if (IndexSize() == 4) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, data_.data() + i * 4, 4);
            max_index_ = std::max(max_index_, v);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, data_.data() + i * 2, 2);
            max_index_ = std::max<uint32_t>(max_index_, v);
        }
    }
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------

uint32_t Texture::FullChainLength(uint32_t width, uint32_t height) {
    // Halves both sides, each clamped at 1, until both reach 1. A 256x64 texture gives 9 levels,
    // ending with 4x1, 2x1 and 1x1; a 0-sized side counts as 1.
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

Texture::Texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                 Pool pool)
    : width_(width), height_(height), usage_(usage), format_(format), pool_(pool) {
    uint32_t full = FullChainLength(width, height);
    // Asking for 0 levels, or for more than the full chain, gives the full chain.
    if (levels == 0 || levels > full) levels = full;
    levels_.resize(levels);
    // Each level is zero-filled at its own halved size, with its revision set to 1.
    for (uint32_t i = 0; i < levels; ++i) {
        levels_[i].width = width;
        levels_[i].height = height;
        levels_[i].data.assign(LevelSizeOf(format, width, height), 0);
        levels_[i].revision = 1;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
    if (!desc || level >= levels_.size()) return Result::InvalidCall;
    desc->format = format_;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->width = levels_[level].width;
    desc->height = levels_[level].height;
    // The size reported is the byte length of the level's data, so for compressed formats it is
    // block-based.
    desc->size = static_cast<uint32_t>(levels_[level].data.size());
    return Result::Ok;
}

uint32_t Texture::LevelPitch(uint32_t level) const {
    return RowPitchOf(format_, levels_.at(level).width);
}

Result Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (!locked || level >= levels_.size()) return Result::InvalidCall;
    Level& l = levels_[level];
    if (l.locked) return Result::InvalidCall;
    int32_t left = 0, top = 0;
    if (rect) {
        // The rectangle's right and bottom edges are exclusive and must lie within the level. Only
        // left and top decide the returned pointer, and the pitch is always the full row pitch of
        // the level.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left ||
            rect->bottom <= rect->top || uint32_t(rect->right) > l.width ||
            uint32_t(rect->bottom) > l.height)
            return Result::InvalidCall;
        left = rect->left;
        top = rect->top;
    }
    uint32_t pitch = LevelPitch(level);
    size_t offset;
    if (IsCompressedFormat(format_)) {
        // Compressed data can only be addressed in whole blocks, so the corner must lie on a
        // multiple of 4. For DXT1 at width 64 the pitch is 128, and a corner at left 8, top 4
        // starts 1*128 + 2*8 = 144 bytes in.
        if (rect && ((left % 4) || (top % 4))) return Result::InvalidCall;
        offset = size_t(top / 4) * pitch + size_t(left / 4) * (format_ == Format::DXT1 ? 8 : 16);
    } else {
        // For example, A8R8G8B8 at width 64 has a pitch of 256, so a corner at left 3, top 2
        // starts 2*256 + 3*4 = 524 bytes in.
        offset = size_t(top) * pitch + size_t(left) * BytesPerPixel(format_);
    }
    l.locked = true;
    // Recorded so that UnlockRect can tell whether this lock could have changed the level.
    l.read_only = (flags & Lock::ReadOnly) != 0;
    if (!l.read_only) FlushWaitingDraw();
    locked->pitch = static_cast<int32_t>(pitch);
    locked->bits = l.data.data() + offset;
    return Result::Ok;
}

Result Texture::UnlockRect(uint32_t level) {
    if (level >= levels_.size() || !levels_[level].locked) return Result::InvalidCall;
    levels_[level].locked = false;
    // A read-only lock changed nothing: the device keeps its upload.
    if (levels_[level].read_only) return Result::Ok;
    // Each writable unlock stamps the level with the texture's next revision number, so the level
    // that changed most recently holds the largest stamp.
    ++revision_;
    levels_[level].revision = revision_;
    return Result::Ok;
}

}  // namespace platform
