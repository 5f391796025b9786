#pragma once
// Little-endian field access for the world's binary records, and a bounded reader over a file
// held in memory: every read is checked against what is left, so a short or corrupt file can
// only make a read fail, never run past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace world_io {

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

    size_t Remaining() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ == size_; }

    bool Read(void* out, size_t n) {
        if (n > Remaining()) return false;
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        pos_ += n;
        return true;
    }
    bool ReadI32(int32_t* v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *v = LoadI32(b);
        return true;
    }
    bool ReadF32(float* v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *v = LoadF32(b);
        return true;
    }
    // A record stored with `stored` bytes into a buffer of the record's own size that already
    // holds its cleared or default bytes: a shorter record keeps the tail, a longer one fills
    // the record and the rest is passed over.
    bool ReadRecord(uint8_t* record, size_t record_size, size_t stored) {
        if (stored > Remaining()) return false;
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

    void Write(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void WriteI32(int32_t v) {
        uint8_t b[4];
        StoreI32(b, v);
        Write(b, 4);
    }
    void WriteF32(float v) {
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
};

// The whole of a file, refused above max_size bytes; false (and out untouched) when it cannot
// be opened or read.
bool ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>* out);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace world_io
