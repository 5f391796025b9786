/*
 * Writes the bench world into a fresh temporary directory: textures painted from the demo's
 * recipes, a texture list, a zone, its items, an item category and, for the scripted kind, a wait
 * script. The zone's text is built here and parsed by the game's own parsers, then written back
 * out as the game's binary files. Item spots take their heights from the parsed zone, so the zone
 * must be parsed before ItemsText runs. Every directory made is removed when the process exits.
 */
#include "world_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <stb/stb_image_write.h>

#include "painter.h"
#include "recipe.h"
#include "world/content_text.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/zone_item_file.h"

namespace bench {
namespace {

// The demo's textures, painted from its own recipes.
bool ReadRecipeText(std::string* out) {
    std::ifstream in(PELLOVAR_SOURCE_DIR "/content/texture/demo.textures.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    // This is false when the recipe file could not be opened, and the caller reports that before
    // parsing.
    return bool(in);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool WriteTextures(const std::string& dir) {
    std::vector<texgen::Recipe> recipes;
    std::string text, error;
    // A failed read sets the error here, so the one report below covers it without calling
    // ReadRecipes.
    if (!ReadRecipeText(&text)) error = "cannot read the demo's texture recipes";
    if (!error.empty() || !texgen::ReadRecipes(text, &recipes, &error)) {
        std::fprintf(stderr, "bench textures: %s\n", error.c_str());
        return false;
    }
    for (const texgen::Recipe& recipe : recipes) {
        const std::vector<uint8_t> rgba = texgen::Paint(recipe);
        // Names may carry their folder ("texture/grass").
        const std::string name = recipe.name.find('/') == std::string::npos ? "texture/" + recipe.name : recipe.name;
        const std::string path = dir + name + ".png";
        std::error_code ec;
        // Directory errors go into ec unchecked; a missing folder shows up as the PNG write
        // failing below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // Four channels, with rows packed at width * 4 bytes.
        if (!stbi_write_png(path.c_str(), recipe.width, recipe.height, 4, rgba.data(), recipe.width * 4)) {
            std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

std::string ZoneText() {
    std::ostringstream t;
    const int n = kTilesAcross;
    t << "zone " << n << ' ' << n << ' ' << kTileSize << ' ' << kSubTiles << "\nname Bench\n";
    // Heights are given per corner, (n + 1) x (n + 1) of them, on a swell of 1.5 + 1.5 * sin *
    // cos, so between 0 and 3.
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            t << "height " << c << ' ' << r << ' ' << 1.5f + 1.5f * std::sin(float(c) * 0.2f) * std::cos(float(r) * 0.15f)
              << '\n';
    // Blocks of 8 x 8 tiles alternating grass and mowed grass, each tile with an overlay: the worn
    // path on every fourth row, the transparent overlay elsewhere; gravel under the paths.
    for (int br = 0; br < n; br += 8)
        for (int bc = 0; bc < n; bc += 8)
            t << "tiles " << bc << ' ' << br << ' ' << bc + 7 << ' ' << br + 7 << ' ' << (((bc + br) / 8) % 2 ? 6 : 3)
              << " 207\n";
    // Rows 2, 6, 10 and so on get base 4 (gravel) and overlay 5 (worn), per the ids in
    // TextureFiles.
    for (int r = 2; r < n; r += 4) t << "tiles 0 " << r << ' ' << n - 1 << ' ' << r << " 4 5\n";
    int k = 0;
    // Each footprint gets a subzone named House k, free cells inside, a blocked wall outline, and
    // cell info using ids 10 and 11 (brick window and roof).
    for (const Footprint& f : BuildingFootprints()) {
        t << "subzone House" << k << " 0 0 " << kBuildingHeight << " 1 1 1 0.2 0.2\n";
        t << "cells " << f.i0 << ' ' << f.j0 << ' ' << f.i1 << ' ' << f.j1 << " free House" << k << '\n';
        t << "outline " << f.i0 << ' ' << f.j0 << ' ' << f.i1 << ' ' << f.j1 << " blocked+wall House" << k << '\n';
        t << "cellinfo " << f.i0 << ' ' << f.j0 << ' ' << f.i1 << ' ' << f.j1 << " 10 10 10 10 11\n";
        ++k;
    }
    return t.str();
}

// Main waits 50 per pass and loops by goto until i reaches 100000; lines end in CRLF.
const char* const kWaitScript =
    "void OnCreate()\r\n{\r\nint n = 1;\r\n}\r\n"
    "void Main()\r\n{\r\nint i = 0;\r\ntop:\r\ni += 1;\r\nWait(50);\r\nif (i < 100000)\r\n{\r\ngoto top;\r\n}\r\n}\r\n";

// Scripts are stored as UTF-16 with its byte-order mark.
std::string Utf16(const char* text) {
    // Each character followed by a zero byte gives UTF-16 little-endian after the mark FF FE; only
    // ASCII text survives this.
    std::string out = "\xff\xfe";
    for (const char* p = text; *p; ++p) {
        out += *p;
        out += '\0';
    }
    return out;
}

std::string CategoryText(bool scripted) {
    std::string t = "category Bench\n";
    const char* files[2] = {"model\\gnome.png", "texture\\particle\\smoke.png"};
    const char* names[2] = {"Gnome", "Bush"};
    for (int k = 0; k < 2; ++k) {
        // The drawn scenes' items are billboards; the scripted ones are entities under physics.
        t += std::string("class ") + names[k] + "\n  file " + files[k] + "\n" + (scripted ? "" : "  billboard 1\n") +
             "  scale 1.5 1.5 1.5\n  lit 1\n";
        // Only the scripted kind gives its classes the wait script.
        if (scripted) t += "  script script\\wait.c\n";
    }
    return t;
}

std::string ItemsText(const ZoneFileData& zone) {
    std::ostringstream t;
    int k = 0;
    for (const ItemSpot& s : ItemSpots(zone)) {
        // The kind alternates 0 and 1 as ItemSpots sets it, picking Gnome or Bush, and each record
        // ends with "end".
        t << "item Item" << k++ << "\ncategory Bench " << s.kind << "\npos " << s.x << ' ' << s.y << ' ' << s.z
          << "\nscale 1 1 1\nend\n";
    }
    return t.str();
}

}  // namespace

std::vector<Footprint> BuildingFootprints() {
    std::vector<Footprint> out;
    for (int k = 0; k < kBuildings; ++k) {
        // Six footprints to a row; for example k = 7 gives i0 = 40, j0 = 48, and corner (49, 56),
        // since 7 % 3 adds one cell across.
        const int i0 = 10 + (k % 6) * 30, j0 = 12 + (k / 6) * 36;
        out.push_back({i0, j0, i0 + 8 + k % 3, j0 + 8});
    }
    return out;
}

float GroundHeight(const ZoneFileData& zone, float x, float z) {
    const int n = zone.header.tiles_across;
    // The clamp keeps the position just inside the last tile, so c + 1 and r + 1 stay within the n
    // + 1 corners of a row.
    const float fx = std::clamp(x / zone.header.tile_size, 0.0f, float(n) - 0.001f);
    const float fz = std::clamp(z / zone.header.tile_size, 0.0f, float(zone.header.tiles_down) - 0.001f);
    const int c = int(fx), r = int(fz);
    const float u = fx - float(c), v = fz - float(r);
    auto h = [&](int cc, int rr) { return zone.heights[size_t(cc + rr * (n + 1))]; };
    // Bilinear between the four corners; for example u = 0.25, v = 0 gives 0.75 * h(c, r) + 0.25 *
    // h(c + 1, r).
    return (h(c, r) * (1 - u) + h(c + 1, r) * u) * (1 - v) + (h(c, r + 1) * (1 - u) + h(c + 1, r + 1) * u) * v;
}

std::vector<ItemSpot> ItemSpots(const ZoneFileData& zone) {
    std::vector<ItemSpot> out;
    // A scatter over the zone, clear of nothing in particular (items may stand in yards).
    uint32_t seed = 12345;
    auto next = [&] {
        // A linear congruential step from a fixed seed, so every run places the same spots; the
        // top 24 bits over 2^24 give a value in [0, 1).
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    const float extent = float(kTilesAcross) * kTileSize;
    for (int k = 0; k < kItems; ++k) {
        // This keeps each item at least 4 units in from every edge.
        const float x = 4 + next() * (extent - 8), z = 4 + next() * (extent - 8);
        out.push_back({x, GroundHeight(zone, x, z), z, k % 2});
    }
    return out;
}

const std::vector<TextureFile>& TextureFiles() {
    // The ids are the numbers the zone text uses: 3 and 6 grass, 4 gravel, 5 worn, 10 and 11 the
    // houses, 207 the overlay.
    static const std::vector<TextureFile> files = {
        {1, "texture\\unknown.png"},       {3, "texture\\grass.png"},   {4, "texture\\gravel.png"},
        {5, "texture\\worn.png"},          {6, "texture\\grass_mowed.png"}, {10, "texture\\brick_window.png"},
        {11, "texture\\roof.png"},         {207, "texture\\transparent.png"}};
    return files;
}

std::string TextureFileOf(int id) {
    for (const TextureFile& f : TextureFiles())
        if (f.id == id) return f.file;
    // An unknown id gives an empty string.
    return "";
}

bool WriteWorldContent(bool scripted, WorldContent* out) {
    std::error_code ec;
    // mkdtemp replaces the trailing XXXXXX in dir's own buffer; errors from temp_directory_path go
    // into ec unchecked.
    std::string dir = (std::filesystem::temp_directory_path(ec) / "pellovar-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "bench: cannot make a directory\n");
        return false;
    }
    dir += '/';
    // Gone when the run ends.
    static std::vector<std::string> written;
    // The exit handler is registered once, with the first directory; later directories join the
    // same list.
    if (written.empty()) std::atexit([] {
        std::error_code e;
        for (const std::string& d : written) std::filesystem::remove_all(d, e);
    });
    written.push_back(dir);
    for (const char* sub : {"texture", "data", "script"}) std::filesystem::create_directories(dir + sub, ec);
    if (!WriteTextures(dir)) return false;

    std::string list;
    // One line per texture, as "set_texture|id|file" ending in CRLF.
    for (const TextureFile& f : TextureFiles()) list += "set_texture|" + std::to_string(f.id) + "|" + f.file + "\r\n";
    std::string error;
    ZoneFileData zone;
    if (!ParseZoneText(ZoneText(), &zone, &error)) {
        std::fprintf(stderr, "bench zone: %s\n", error.c_str());
        return false;
    }
    ItemCategory category;
    if (!ParseCategoryText(CategoryText(scripted), &category, &error)) {
        std::fprintf(stderr, "bench category: %s\n", error.c_str());
        return false;
    }
    std::vector<std::unique_ptr<CItem>> items;
    if (!ParseZoneItemsText(ItemsText(zone), &items, &error)) {
        std::fprintf(stderr, "bench items: %s\n", error.c_str());
        return false;
    }
    std::vector<const CItem*> item_list;
    for (const auto& item : items) item_list.push_back(item.get());
    // The five files are written in order, and && stops at the first that fails.
    const bool ok = WriteFile(dir + "data/textures.txt", list) && WriteBytes(dir + "data/bench.zon", WriteZoneFile(zone)) &&
                    WriteBytes(dir + "data/bench.obj", WriteZoneItemBytes(item_list)) &&
                    WriteBytes(dir + "data/bench.ent", WriteCategoryFile(category)) &&
                    WriteFile(dir + "script/wait.c", Utf16(kWaitScript));
    if (!ok) {
        std::fprintf(stderr, "bench: cannot write the content under %s\n", dir.c_str());
        return false;
    }
    // out is filled only on success, so Content in world_bench writes again while dir is still
    // empty.
    out->dir = dir;
    // A backslashed path relative to dir, which the caller makes the working directory.
    out->zone_file = "data\\bench.zon";
    out->zone = std::move(zone);
    return true;
}

}  // namespace bench
