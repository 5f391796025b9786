#pragma once
// Little-endian reading and writing of the model files, field by field. A read past the end
// fails and leaves the cursor where it was, so a reader can refuse a short file cleanly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ModelByteCursor {
public:
    ModelByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Has(uint64_t count) const { return count <= Remaining(); }

    // Jumps to an absolute offset; false when it lies past the end.
    bool Seek(uint64_t offset) {
        if (offset > size_) return false;
        pos_ = static_cast<size_t>(offset);
        return true;
    }
    bool Skip(uint64_t count) {
        if (!Has(count)) return false;
        pos_ += static_cast<size_t>(count);
        return true;
    }
    bool Bytes(void* out, size_t count) {
        if (!Has(count)) return false;
        if (count) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return true;
    }
    bool U8(uint8_t* out) { return Bytes(out, 1); }
    bool U16(uint16_t* out) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool I16(int16_t* out) {
        uint16_t v;
        if (!U16(&v)) return false;
        *out = static_cast<int16_t>(v);
        return true;
    }
    bool U32(uint32_t* out) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        *out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool I32(int32_t* out) {
        uint32_t v;
        if (!U32(&v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool F32(float* out) {
        uint32_t v;
        if (!U32(&v)) return false;
        std::memcpy(out, &v, 4);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reads a little-endian field out of a fixed record buffer (the caller keeps offset + 4 inside).
inline int32_t ModelRecordI32(const uint8_t* record, size_t offset) {
    return static_cast<int32_t>(uint32_t(record[offset]) | (uint32_t(record[offset + 1]) << 8) |
                                (uint32_t(record[offset + 2]) << 16) |
                                (uint32_t(record[offset + 3]) << 24));
}
inline float ModelRecordF32(const uint8_t* record, size_t offset) {
    int32_t v = ModelRecordI32(record, offset);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Builds a little-endian byte image.
class ModelByteWriter {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // A fixed-size text field: the text cut to fit with its terminator, zero-padded.
    void FixedText(const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i) bytes.push_back(i + 1 < size && i < text.size() ? uint8_t(text[i]) : 0);
    }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    void PutI32At(size_t offset, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
    }
};

// Reads a whole file into memory; false when it cannot be opened or is larger than max_size.
bool ReadModelFileBytes(const char* path, std::vector<uint8_t>* out, size_t max_size);
