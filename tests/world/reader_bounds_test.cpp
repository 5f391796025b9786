// The world's readers hold heap in proportion to their file, fed the inputs their fuzzers found
// hardest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/worst_input.h"
#include "world/weather.h"
#include "world/weather_record.h"

namespace {

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// A weather file is one record: whatever its length, the load holds about one file.
TEST(ReaderBounds, WeatherFile) {
    LogCapture log;
    ExpectHeapWithinInputBound("weather", 2, 16 * 1024, [&](const std::vector<uint8_t>& bytes) {
        log.dir().Write("worst.wth", AsString(bytes));
        WeatherRecord record;
        LoadWeatherFile(&record, log.dir().File("worst.wth").c_str());
    });
}
