/*
 * EncodeWav writes a 44-byte header of RIFF, fmt and data chunks, then one signed 16-bit
 * little-endian value per sample. Every size in the header comes from the sample count, which
 * includes the samples of every channel.
 */
#pragma once
// 16-bit PCM RIFF WAVE files from float samples (-1 to 1), interleaved by channel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

inline std::string EncodeWav(const std::vector<float>& samples, int rate, int channels) {
    const uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size is the whole file minus its first 8 bytes.
    PutLe(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, uint32_t(channels), 2);
    PutLe(out, uint32_t(rate), 4);
    // Byte rate, then block align. For mono at 22050 Hz these are 44100 and 2.
    PutLe(out, uint32_t(rate * channels * 2), 4);
    PutLe(out, uint32_t(channels * 2), 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, data_bytes, 4);
    for (float s : samples) {
        // Values outside -1..1 are clamped before scaling. For example, 1.0 gives 32767, -1.0
        // gives -32767 and 0.5 gives 16384.
        const int v = int(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        PutLe(out, uint32_t(uint16_t(int16_t(v))), 2);
    }
    return out;
}

}  // namespace soundgen
