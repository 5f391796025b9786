#pragma once
// The weather description: sky-box textures, light, ambient colour, fog, sky dome and weather
// script. A weather file is an int32 byte count (2132) and the record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"

struct WeatherRecord {
    static constexpr size_t kSize = 2132;
    static constexpr size_t kFileSize = 256;
    static constexpr size_t kScriptSize = 259;

    // Cleared, with the light pointing down.
    void Init();
    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);

    char st_sky_box[6][kFileSize] = {};
    uint8_t reserved[4] = {0, 0, 0, 0};
    float f_sky_box_size = 0;
    platform::Vector3 v_light_dir{0, 0, 0};
    platform::Vector3 v_light_diffuse{0, 0, 0};
    platform::Vector3 v_ambient{0, 0, 0};
    platform::Vector3 v_fog_colour{0, 0, 0};
    float f_fog_start = 0;
    float f_fog_end = 0;  // 0: no fog
    char st_dome_texture[kFileSize] = {};
    float f_dome_offset = 0;
    platform::Vector3 v_dome_scale{0, 0, 0};
    uint8_t b_dome_unlit = 0;
    char st_script[kScriptSize] = {};
};

// A weather file's bytes.
std::vector<uint8_t> WriteWeatherBytes(const WeatherRecord& record);
// Reads a weather file's bytes over a cleared record (a file's record starts from zero; a longer
// stored record fills it and the rest is not used). False, and `out` untouched, when the byte
// count is missing, negative or larger than the file.
bool ReadWeatherBytes(const std::vector<uint8_t>& bytes, WeatherRecord* out);
