#pragma once
// Little-endian field access for the binary files (zones, items, weather, models), a bounded
// reader over bytes held in memory and a writer that builds a byte image. Every read is checked
// against what is left: a short or corrupt file can only make a read fail, never run past the
// buffer, and a failed read leaves the reader where it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline int32_t LoadI32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline uint32_t LoadU32(const uint8_t* p) { return uint32_t(LoadI32(p)); }
inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float LoadF32(const uint8_t* p) {
    uint32_t bits = LoadU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void StoreI32(uint8_t* p, int32_t v) {
    uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}
inline void StoreU32(uint8_t* p, uint32_t v) { StoreI32(p, int32_t(v)); }
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreF32(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    StoreU32(p, bits);
}

// A fixed-size text field: copied whole from the record, then terminated in its last byte so
// a field that filled its room can never run into the next one.
inline void LoadText(char* out, size_t size, const uint8_t* p) {
    std::memcpy(out, p, size);
    out[size - 1] = '\0';
}
inline void StoreText(uint8_t* p, size_t size, const char* text) {
    std::memcpy(p, text, size);
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }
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
    bool Read(void* out, size_t count) {
        if (!Has(count)) return false;
        if (count) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return true;
    }
    bool U8(uint8_t* out) { return Read(out, 1); }
    bool U16(uint16_t* out) {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        *out = LoadU16(b);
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
        if (!Read(b, 4)) return false;
        *out = LoadU32(b);
        return true;
    }
    bool I32(int32_t* out) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *out = LoadI32(b);
        return true;
    }
    bool F32(float* out) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *out = LoadF32(b);
        return true;
    }
    // A record stored with `stored` bytes into a buffer of the record's own size that already
    // holds its cleared or default bytes: a shorter record keeps the tail, a longer one fills
    // the record and the rest is passed over.
    bool ReadRecord(uint8_t* record, size_t record_size, size_t stored) {
        if (!Has(stored)) return false;
        size_t take = stored < record_size ? stored : record_size;
        std::memcpy(record, data_ + pos_, take);
        pos_ += stored;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    // resize then memcpy rather than a range insert: GCC 12 misreads the
    // insert's size arithmetic and reports overflows that cannot happen.
    void Write(const void* p, size_t n) {
        if (n == 0) return;
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        uint8_t b[2];
        StoreU16(b, v);
        Write(b, 2);
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreU32(b, v);
        Write(b, 4);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint8_t b[4];
        StoreF32(b, v);
        Write(b, 4);
    }
    // A record written with another stored size: cut short, or padded with `fill`.
    void WriteRecord(const uint8_t* record, size_t record_size, size_t stored, uint8_t fill = 0) {
        size_t take = stored < record_size ? stored : record_size;
        Write(record, take);
        bytes.insert(bytes.end(), stored - take, fill);
    }
    // A fixed-size text field: the text cut to fit with its terminator, zero-padded.
    void FixedText(const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i) bytes.push_back(i + 1 < size && i < text.size() ? uint8_t(text[i]) : 0);
    }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    // Overwrites a field already written (the caller keeps offset + 4 inside).
    void PutI32At(size_t offset, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
    }
};

// What is left of an open file, appended to out; false when it holds more than max_size bytes
// in all or cannot be read.
bool ReadRestOfFile(FILE* file, size_t max_size, std::vector<uint8_t>* out);
bool WriteWholeFile(std::string_view path, const std::vector<uint8_t>& bytes);

}  // namespace platform
