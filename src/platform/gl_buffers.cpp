#include "platform/gl_buffers.h"

#include "platform/gl_proc.h"

#include <algorithm>

namespace platform {

bool GlBufferFunctions::Load() {
    bool all = LoadGlProc(&GenBuffers, "glGenBuffers");
    all &= LoadGlProc(&DeleteBuffers, "glDeleteBuffers");
    all &= LoadGlProc(&BindBuffer, "glBindBuffer");
    all &= LoadGlProc(&BufferData, "glBufferData");
    all &= LoadGlProc(&BufferSubData, "glBufferSubData");
    return all;
}

GlBufferCopy::~GlBufferCopy() {
    if (name_ && alive_ && *alive_) gl_->DeleteBuffers(1, &name_);
}

void GlBufferCopy::DeleteName() {
    if (name_) gl_->DeleteBuffers(1, &name_);
    name_ = 0;
}

void GlBufferCopy::Bind(GLenum target, const uint8_t* bytes, uint32_t length, ChangedBytes* changed, uint32_t from,
                        uint32_t to) {
    if (!name_) {
        gl_->GenBuffers(1, &name_);
        gl_->BindBuffer(target, name_);
        gl_->BufferData(target, GLsizeiptr(length), bytes, dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        *changed = ChangedBytes{};
        return;
    }
    gl_->BindBuffer(target, name_);
    // Only what this draw reads: a buffer locked whole and drawn in part (a model's frame, a
    // batch of particles) copies the part drawn.
    const uint32_t begin = std::max(changed->begin, from), end = std::min(changed->end, to);
    if (begin >= end) return;
    gl_->BufferSubData(target, GLintptr(begin), GLsizeiptr(end - begin), bytes + begin);
    changed->Remove(begin, end);
}

GlStreamBuffer::~GlStreamBuffer() {
    if (name_) gl_->DeleteBuffers(1, &name_);
}

void GlStreamBuffer::Begin(size_t bytes) {
    if (!name_) gl_->GenBuffers(1, &name_);
    gl_->BindBuffer(GL_ARRAY_BUFFER, name_);
    used_ = 0;
    if (bytes <= capacity_) return;
    // The largest draw's size, in whole 64 KiB: storage held for good is no larger than needed.
    constexpr size_t kStep = 64 * 1024;
    capacity_ = (bytes + kStep - 1) / kStep * kStep;
    gl_->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
}

size_t GlStreamBuffer::Put(const void* data, size_t size, uint32_t first, uint32_t count, size_t last_size) {
    const size_t at = used_;
    // Offsets stay 16-byte aligned for every kind of element.
    used_ += (size * count + 15) & ~size_t(15);
    if (first < count && used_ <= capacity_)
        gl_->BufferSubData(GL_ARRAY_BUFFER, GLintptr(at + size * first),
                           GLsizeiptr(size * (count - first - 1) + last_size),
                           static_cast<const uint8_t*>(data) + size * first);
    return at;
}

}  // namespace platform
