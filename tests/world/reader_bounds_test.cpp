// The world's readers hold heap in proportion to their file, fed the inputs their fuzzers found
// hardest.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/worst_input.h"
#include "world/item.h"
#include "world/item_manager.h"
#include "world/weather.h"
#include "world/weather_record.h"
#include "world/zone_format.h"
#include "world/zone_item_file.h"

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

TEST(ReaderBounds, ZoneFile) {
    LogCapture log;
    ExpectHeapWithinInputBound("zone", 16, 64 * 1024, [](const std::vector<uint8_t>& bytes) {
        ZoneFileData zone;
        ZoneReadNotes notes;
        std::string error;
        ReadZoneFile(bytes.data(), bytes.size(), &zone, &notes, &error);
    });
}

// The item fuzzer's input is read both as an item category file and as a zone's item file.
TEST(ReaderBounds, ItemCategoryAndZoneItemFiles) {
    LogCapture log;
    ExpectHeapWithinInputBound("items", 32, 128 * 1024, [](const std::vector<uint8_t>& bytes) {
        CItemManager store;
        store.LoadCategoryBytes(bytes, "worst.ent");
        std::vector<std::unique_ptr<CItem>> items;
        ReadZoneItemBytes(bytes, &items);
    });
}
