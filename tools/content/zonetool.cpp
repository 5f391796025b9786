// Writes the world's binary files from their readable descriptions:
//   zonetool zone IN.zone.txt OUT.zon        zone file
//   zonetool category IN.ent.txt OUT.ent     item category file
//   zonetool items IN.obj.txt OUT.obj        zone item file
//   zonetool weather IN.weather.txt OUT      weather file
//   zonetool fields IN.zone.txt OUT.x        the land round the zone (zone_fields.h)
//
// Before the kind, --game DIR names the game's directory and --content DIR the readable sources
// of its data (both this build's by default). What a zone, an item file or a weather file names
// elsewhere is checked before anything is written: its item categories and classes against the
// game's categories, its texture ids against the game's textures list, the files it names in
// the folder the tool runs in and in the game's directory. A failure is "IN:line N: reason" and
// status 1.
#include <cstdio>
#include <string>

#include "content_checks.h"
#include "platform/xfile_writer.h"
#include "start_dir.h"
#include "world/content_text.h"
#include "world/zone_item_file.h"
#include "zone_fields.h"

namespace {

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

int Usage() {
    std::fprintf(stderr, "usage: zonetool [--game DIR] [--content DIR] zone|category|items|weather|fields IN OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string game_dir = PELLOVAR_GAME_DIR, content_dir = PELLOVAR_CONTENT_DIR;
    int first = 1;
    while (first + 1 < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        if (option == "--game")
            game_dir = argv[first + 1];
        else if (option == "--content")
            content_dir = argv[first + 1];
        else
            return Usage();
        first += 2;
    }
    if (argc - first != 3) return Usage();
    argv += first - 1;
    if (!ReturnToStartDirectory("zonetool")) return 1;
    const std::string kind = argv[1];
    std::string text, error;
    if (!ReadTextFile(argv[2], &text)) {
        std::fprintf(stderr, "zonetool: can't read %s\n", argv[2]);
        return 1;
    }
    ContentReferences references;
    std::vector<uint8_t> bytes;
    bool ok = false;
    if (kind == "zone") {
        ZoneFileData zone;
        ok = ParseZoneText(text, &zone, &error, &references);
        if (ok) bytes = WriteZoneFile(zone);
    } else if (kind == "category") {
        ItemCategory category;
        ok = ParseCategoryText(text, &category, &error);
        if (ok) bytes = WriteCategoryFile(category);
    } else if (kind == "items") {
        std::vector<std::unique_ptr<CItem>> items;
        ok = ParseZoneItemsText(text, &items, &error, &references);
        std::vector<const CItem*> list;
        for (const auto& item : items) list.push_back(item.get());
        if (ok) bytes = WriteZoneItemBytes(list);
    } else if (kind == "weather") {
        WeatherRecord record;
        ok = ParseWeatherText(text, &record, &error, &references);
        if (ok) bytes = WriteWeatherBytes(record);
    } else if (kind == "fields") {
        ZoneFileData zone;
        ok = ParseZoneText(text, &zone, &error);
        if (ok) bytes = platform::WriteXFile(ZoneFieldsMesh(zone, "fields.dds"), platform::XFileForm::Binary);
    } else {
        return Usage();
    }
    if (ok && !references.empty()) {
        GameData data;
        std::string why;
        if (!LoadGameData(content_dir, game_dir, &data, &why)) {
            std::fprintf(stderr, "zonetool: %s\n", why.c_str());
            return 1;
        }
        error = CheckReferences(references, data);
        ok = error.empty();
    }
    if (!ok) {
        std::fprintf(stderr, "%s:%s\n", argv[2], error.c_str());
        return 1;
    }
    if (!WriteBytes(argv[3], bytes)) {
        std::fprintf(stderr, "zonetool: can't write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
