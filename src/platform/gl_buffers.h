#pragma once
// Buffer objects for the GL device. Drawing from client arrays makes Mesa copy the vertices of
// every draw into blocks of its own, allocated and freed frame after frame; drawn from buffer
// objects, a buffer's bytes are copied once per change. Each vertex and index buffer keeps a
// buffer object beside its CPU copy and copies in only the bytes locks changed that a draw
// reads; what the device makes per draw (converted positions, colours lit on the CPU, draws
// from memory) goes into one stream buffer object the device reuses.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/device.h"

namespace platform {

struct GlBufferFunctions {
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    // From the current context; false when one is missing.
    bool Load();
};

// One buffer object holding a copy of a buffer's bytes. `alive` is the device's: once the
// device is gone the name is left alone.
class GlBufferCopy {
public:
    GlBufferCopy(std::shared_ptr<const GlBufferFunctions> gl, std::shared_ptr<bool> alive, bool dynamic)
        : gl_(std::move(gl)), alive_(std::move(alive)), dynamic_(dynamic) {}
    ~GlBufferCopy();
    GlBufferCopy(const GlBufferCopy&) = delete;
    GlBufferCopy& operator=(const GlBufferCopy&) = delete;

    bool OfDevice(const std::shared_ptr<bool>& alive) const { return alive_ == alive; }
    GLuint Name() const { return name_; }
    // The device goes while the buffer is still held: the object goes with it.
    void DeleteName();
    // Binds the copy to `target` with the changed bytes within [from, to) of `bytes` copied in
    // first (all of them when the object is new).
    void Bind(GLenum target, const uint8_t* bytes, uint32_t length, ChangedBytes* changed, uint32_t from,
              uint32_t to);

private:
    std::shared_ptr<const GlBufferFunctions> gl_;
    std::shared_ptr<bool> alive_;
    bool dynamic_;
    GLuint name_ = 0;
};

class GlVertexBuffer : public VertexBuffer {
public:
    GlVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                   std::shared_ptr<const GlBufferFunctions> gl, std::shared_ptr<bool> alive)
        : VertexBuffer(length, usage, fvf, pool), copy_(std::move(gl), std::move(alive), (usage & Usage::Dynamic) != 0) {}
    GlBufferCopy& Copy() { return copy_; }

private:
    GlBufferCopy copy_;
};

class GlIndexBuffer : public IndexBuffer {
public:
    GlIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                  std::shared_ptr<const GlBufferFunctions> gl, std::shared_ptr<bool> alive)
        : IndexBuffer(length, usage, format, pool), copy_(std::move(gl), std::move(alive), (usage & Usage::Dynamic) != 0) {}
    GlBufferCopy& Copy() { return copy_; }

private:
    GlBufferCopy copy_;
};

// The bytes one draw makes, one array after another from the start of the object: every draw
// reuses the same storage, which only grows.
class GlStreamBuffer {
public:
    explicit GlStreamBuffer(std::shared_ptr<const GlBufferFunctions> gl) : gl_(std::move(gl)) {}
    ~GlStreamBuffer();
    GlStreamBuffer(const GlStreamBuffer&) = delete;
    GlStreamBuffer& operator=(const GlStreamBuffer&) = delete;

    // Starts a draw that puts at most `bytes` in all; leaves the object bound to GL_ARRAY_BUFFER.
    void Begin(size_t bytes);
    // Copies elements [first, count) of `data` (`size` bytes apart, the last `last_size` bytes
    // long) in, and returns the offset of element 0, so a draw's indices address them unchanged.
    // Needs the object bound to GL_ARRAY_BUFFER.
    size_t Put(const void* data, size_t size, uint32_t first, uint32_t count, size_t last_size);
    GLuint Name() const { return name_; }
    // Binds the object as the element array too (for indices put in it).
    void BindIndices() const { gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name_); }
    // Binds no object to either target again.
    void Unbind() const {
        gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
        gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    std::shared_ptr<const GlBufferFunctions> gl_;
    GLuint name_ = 0;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

}  // namespace platform
