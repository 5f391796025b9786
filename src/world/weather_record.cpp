/*
 * Converts a weather record to and from its fixed 2132-byte layout, and adds an int32 byte count
 * in front of the record to make the bytes of a weather file. Encode and Decode use the same
 * offsets field by field, so a record that is written and read back comes out equal. Reading
 * accepts a stored record of any non-negative length that the file holds.
 */
#include "world/weather_record.h"

#include <cstring>

#include "platform/byte_io.h"

using platform::LoadF32;
using platform::StoreF32;
using platform::LoadText;
using platform::StoreText;
using platform::ByteReader;
using platform::ByteWriter;

void WeatherRecord::Init() {
    *this = WeatherRecord{};
    v_light_dir.y = -1.0f;
}

namespace {

// A vector is three floats in x, y, z order, 12 bytes in all.
void StoreVec(uint8_t* p, const platform::Vector3& v) {
    StoreF32(p, v.x);
    StoreF32(p + 4, v.y);
    StoreF32(p + 8, v.z);
}

platform::Vector3 LoadVec(const uint8_t* p) { return {LoadF32(p), LoadF32(p + 4), LoadF32(p + 8)}; }

}  // namespace

void WeatherRecord::Encode(uint8_t* p) const {
    // The six face names take 6 x 256 = 1536 bytes, so the fixed fields start at 1536.
    for (int k = 0; k < 6; ++k) StoreText(p + kFileSize * size_t(k), kFileSize, st_sky_box[k]);
    std::memcpy(p + 1536, reserved, 4);
    StoreF32(p + 1540, f_sky_box_size);
    StoreVec(p + 1544, v_light_dir);
    StoreVec(p + 1556, v_light_diffuse);
    StoreVec(p + 1568, v_ambient);
    StoreVec(p + 1580, v_fog_colour);
    StoreF32(p + 1592, f_fog_start);
    StoreF32(p + 1596, f_fog_end);
    StoreText(p + 1600, kFileSize, st_dome_texture);
    StoreF32(p + 1856, f_dome_offset);
    StoreVec(p + 1860, v_dome_scale);
    p[1872] = b_dome_unlit;
    StoreText(p + 1873, kScriptSize, st_script);
}

void WeatherRecord::Decode(const uint8_t* p) {
    for (int k = 0; k < 6; ++k) LoadText(st_sky_box[k], kFileSize, p + kFileSize * size_t(k));
    std::memcpy(reserved, p + 1536, 4);
    f_sky_box_size = LoadF32(p + 1540);
    v_light_dir = LoadVec(p + 1544);
    v_light_diffuse = LoadVec(p + 1556);
    v_ambient = LoadVec(p + 1568);
    v_fog_colour = LoadVec(p + 1580);
    f_fog_start = LoadF32(p + 1592);
    f_fog_end = LoadF32(p + 1596);
    LoadText(st_dome_texture, kFileSize, p + 1600);
    f_dome_offset = LoadF32(p + 1856);
    v_dome_scale = LoadVec(p + 1860);
    b_dome_unlit = p[1872];
    LoadText(st_script, kScriptSize, p + 1873);
}

std::vector<uint8_t> WriteWeatherBytes(const WeatherRecord& record) {
    ByteWriter out;
    uint8_t bytes[WeatherRecord::kSize];
    record.Encode(bytes);
    // The count written is the current size, 2132, so a file written here reads back at full
    // length.
    out.I32(int32_t(WeatherRecord::kSize));
    out.Write(bytes, sizeof bytes);
    return out.bytes;
}

bool ReadWeatherBytes(const std::vector<uint8_t>& bytes, WeatherRecord* out) {
    ByteReader in(bytes);
    int32_t stored = 0;
    // A negative count is refused before it is turned into a size_t, where it would become huge.
    if (!in.I32(&stored) || stored < 0) return false;
    uint8_t record[WeatherRecord::kSize] = {};
    if (!in.ReadRecord(record, sizeof record, size_t(stored))) return false;
    // `out` is written only after both reads succeed.
    out->Decode(record);
    return true;
}
