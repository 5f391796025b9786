// libFuzzer target: any byte string as a weather file. A refused file must leave the record as
// it was; an accepted one must have terminated names and write back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_log_sink.h"
#include "world/weather_record.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    const std::vector<uint8_t> bytes(data, data + size);
    WeatherRecord record;
    record.f_dome_offset = 7.0f;
    if (!ReadWeatherBytes(bytes, &record)) {
        if (record.f_dome_offset != 7.0f) std::abort();
        return 0;
    }
    if (record.st_script[WeatherRecord::kScriptSize - 1] != '\0') std::abort();
    const std::vector<uint8_t> written = WriteWeatherBytes(record);
    WeatherRecord again;
    if (!ReadWeatherBytes(written, &again)) std::abort();
    if (WriteWeatherBytes(again) != written) std::abort();
    return 0;
}
