// The bundled demo, as the build leaves it in the game's directory: its zones and item files
// read the way the game reads them, every file any of its data names present, and every
// script parsed by the real parser against the full index of script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <optional>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/ent_mower.h"
#include "particles/particle_emitter.h"
#include "particles/particle_event.h"
#include "particles/particle_event_sequence.h"
#include "platform/clock.h"
#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "platform/xmesh_import.h"
#include "platform/random.h"
#include "scene/thing_list.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "script/script_var.h"
#include "scriptlib/function_index.h"
#include "shell/app_context.h"
#include "shell/zip_archive.h"
#include "support/scoped_state.h"
#include "ui/conversation.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"
#include "support/log_capture.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/camera.h"
#include "world/map.h"
#include "world/sub_manager.h"
#include "world/terrain.h"
#include "world/weather.h"
#include "world/weather_record.h"
#include "world/zone_item_file.h"
#include "world/world_fixture.h"
#include "demo_files.h"

namespace {

namespace fs = std::filesystem;

using demo_files::kGame;
using demo_files::Narrow;
using demo_files::ReadBytes;

// The demo's lawns: each zone (data\zones\NAME.zon) with the weathers it is seen under
// (script\init.c, script\storm.c).
struct DemoZone {
    const char* name;
    std::vector<std::string> weathers;
};
const std::vector<DemoZone> kDemoZones = {{"lawn", {"sunny"}},
                                          {"storm", {"storm", "overcast"}},
                                          {"orchard", {"mist", "morning"}},
                                          {"green", {"evening", "dusk"}}};

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A game path ("texture\grass.dds") as a path under the game's directory.
fs::path OnDisk(const std::string& game_path) {
    std::string p = game_path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return kGame / p;
}

// The first group of every match of the pattern, a game path: script strings write a
// backslash twice, particle scripts once, and the game reads one.
std::vector<std::string> GamePathsIn(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        std::string path = (*it)[1];
        for (size_t k; (k = path.find("\\\\")) != std::string::npos;) path.erase(k, 1);
        out.push_back(path);
    }
    return out;
}

// The zip members of data/resource.dat, lower case with '/' separators.
std::set<std::string> ArchiveMembers() {
    std::set<std::string> names;
    CZipArchive zip;
    if (!zip.Open((kGame / "data/resource.dat").string().c_str())) return names;
    for (const char* name : {"script/gnome.c", "script/sign.c", "script/neighbour.c", "script/damage_mod.c"})
        if (zip.FileExists(name)) names.insert(name);
    return names;
}

// Whether the game finds a file: on disk, or (scripts and particle scripts) in the archive.
bool GameFinds(const std::string& game_path, const std::set<std::string>& archive) {
    if (fs::is_regular_file(OnDisk(game_path))) return true;
    std::string member = Lower(game_path);
    std::replace(member.begin(), member.end(), '\\', '/');
    return archive.count(member) > 0;
}

// What one zone holds, read through the world's own loaders.
struct LoadedZone {
    std::string name;
    CMap map;
    CTerrain terrain;
    std::vector<std::unique_ptr<CItem>> items;
};

class DemoContent : public ::testing::Test {
protected:
    void SetUp() override {
        g_app.p_item_manager = &store;
        for (const fs::directory_entry& e : fs::directory_iterator(kGame / "data"))
            if (e.path().extension() == ".ent") {
                ASSERT_NE(store.LoadCategoryFile(e.path().string().c_str()), 0u);
            }
        for (const DemoZone& demo : kDemoZones) {
            const char* zone = demo.name;
            auto z = std::make_unique<LoadedZone>();
            z->name = zone;
            const fs::path base = kGame / "data/zones" / zone;
            ASSERT_TRUE(z->map.LoadZone((base.string() + ".zon").c_str())) << zone;
            z->terrain.SetMap(&z->map);
            const std::string items = ReadBytes(base.string() + ".obj");
            ASSERT_TRUE(ReadZoneItemBytes(std::vector<uint8_t>(items.begin(), items.end()), &z->items)) << zone;
            zones.push_back(std::move(z));
        }
    }
    void TearDown() override { g_app.p_item_manager = nullptr; }

    LogCapture log;
    CItemManager store;
    std::vector<std::unique_ptr<LoadedZone>> zones;
};

void ForEachItem(const CItem& item, const std::function<void(const CItem&)>& visit) {
    visit(item);
    for (const auto& child : item.p_list_attached) ForEachItem(*child, visit);
}

TEST_F(DemoContent, EveryItemHasItsClassAndStandsOnTheGroundOfItsZoneOrOutInTheFields) {
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone->name);
        ASSERT_FALSE(zone->items.empty());
        const float width = float(zone->map.TilesAcross()) * zone->map.TileSize();
        const float depth = float(zone->map.TilesDown()) * zone->map.TileSize();
        for (const auto& top : zone->items)
            ForEachItem(*top, [&](const CItem& item) {
                SCOPED_TRACE(item.st_name);
                ASSERT_TRUE(store.HasCategory(item.i_class_id));
                EXPECT_NE(store.GetClass(item.i_class_id, item.i_class_index), nullptr);
                const float x = item.v_pos.x, z = item.v_pos.z;
                const CItemClass* c = store.GetClass(item.i_class_id, item.i_class_index);
                // The fields are the ground round the zone, made in the zone's own coordinates.
                if (c && Lower(c->st_file).find("_fields.x") != std::string::npos) return;
                if (x < 0 || z < 0 || x > width || z > depth) {
                    // Out in the fields beyond the fence, which lie flat at height 0 from 12 to
                    // 50 units off the zone's edge.
                    const float off = std::max({-x, -z, x - width, z - depth});
                    EXPECT_GE(off, 12.0f);
                    EXPECT_LE(off, 50.0f);
                    EXPECT_TRUE(item.b_static);
                    EXPECT_NEAR(item.v_pos.y, 0.0f, 0.01f);
                    return;
                }
                // A static model may stand where the mower keeps out (a tree in its bed, the
                // pavilion's roof over its walls); anything that moves starts on a free cell.
                if (!item.b_static) {
                    EXPECT_FALSE(zone->map.IsBlocked(x, z)) << "cell " << zone->map.WorldToCell(x) << ", "
                                                            << zone->map.WorldToCell(z);
                }
                const float ground = zone->terrain.GetHeight(x, z);
                EXPECT_GE(item.v_pos.y, ground - 0.01f);
                // Static items keep their height: they must stand on the ground, not above it.
                if (item.b_static) {
                    EXPECT_LE(item.v_pos.y, ground + 0.05f);
                }
            });
    }
}

// Where the level script puts the mower: the zone's "MowerStart" item.
const CItem* MowerStart(const LoadedZone& zone) {
    for (const auto& item : zone.items)
        if (std::string(item->st_name) == "MowerStart") return item.get();
    return nullptr;
}

// The free cells the mower can reach from the cell it starts in (i, j), 4-connected, by cell
// index i + j * cells across.
std::vector<char> ReachableCells(CMap& map, int i0, int j0) {
    const int across = map.CellsAcross(), down = map.CellsDown();
    std::vector<char> seen(size_t(across * down), 0);
    if (!map.InBounds(i0, j0) || (map.GetCell(i0, j0)->flags & kCellBlocked)) return seen;
    std::queue<std::pair<int, int>> open;
    open.push({i0, j0});
    seen[size_t(i0 + j0 * across)] = 1;
    while (!open.empty()) {
        const auto [i, j] = open.front();
        open.pop();
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : step) {
            const int ni = i + d[0], nj = j + d[1];
            if (!map.InBounds(ni, nj) || seen[size_t(ni + nj * across)] || (map.GetCell(ni, nj)->flags & kCellBlocked))
                continue;
            seen[size_t(ni + nj * across)] = 1;
            open.push({ni, nj});
        }
    }
    return seen;
}

TEST_F(DemoContent, TheMowAreaIsWholeFreeGrassTilesReachableFromTheMowersStart) {
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone->name);
        CMap& map = zone->map;
        const int mow = map.p_sub_manager->FindSubZone("Mow");
        ASSERT_GE(mow, 0);
        const int s = map.SubTiles(), across = map.CellsAcross(), down = map.CellsDown();
        int mow_cells = 0;
        std::set<std::pair<int, int>> mow_tiles;
        for (int j = 0; j < down; ++j)
            for (int i = 0; i < across; ++i)
                if (map.GetCell(i, j)->sub_zone == mow) {
                    ++mow_cells;
                    EXPECT_FALSE(map.GetCell(i, j)->flags & kCellBlocked) << i << ", " << j;
                    mow_tiles.insert({i / s, j / s});
                }
        // The mower counts S x S cells a mown tile against the sub-zone's squares: only whole
        // tiles let the progress reach 1.0.
        EXPECT_EQ(map.p_sub_manager->Get(mow)->cell_count, mow_cells);
        EXPECT_EQ(int(mow_tiles.size()) * s * s, mow_cells);
        // Flood fill over the free cells from the start marker.
        const CItem* start = MowerStart(*zone);
        ASSERT_NE(start, nullptr);
        ASSERT_FALSE(map.GetCell(map.WorldToCell(start->v_pos.x), map.WorldToCell(start->v_pos.z))->flags & kCellBlocked);
        const std::vector<char> seen = ReachableCells(map, map.WorldToCell(start->v_pos.x), map.WorldToCell(start->v_pos.z));
        for (int j = 0; j < down; ++j)
            for (int i = 0; i < across; ++i)
                if (map.GetCell(i, j)->sub_zone == mow) {
                    EXPECT_TRUE(seen[size_t(i + j * across)]) << i << ", " << j;
                }
        // The whole border is blocked, so the mower cannot leave the zone.
        for (int i = 0; i < across; ++i) {
            EXPECT_TRUE(map.GetCell(i, 0)->flags & kCellBlocked);
            EXPECT_TRUE(map.GetCell(i, down - 1)->flags & kCellBlocked);
        }
        for (int j = 0; j < down; ++j) {
            EXPECT_TRUE(map.GetCell(0, j)->flags & kCellBlocked);
            EXPECT_TRUE(map.GetCell(across - 1, j)->flags & kCellBlocked);
        }
    }
}

// The weathers of the game and of its mods: a lawn may be seen under any of them (the game's
// start script and a mod's pick them), so the one whose fog reaches farthest decides how far a
// view must find ground.
std::vector<fs::path> WeatherFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "data/weather"))
        if (e.path().extension() == ".wth") files.push_back(e.path());
    for (const fs::directory_entry& mod : fs::directory_iterator(kGame / "mod"))
        if (fs::is_directory(mod.path() / "data"))
            for (const fs::directory_entry& e : fs::directory_iterator(mod.path() / "data"))
                if (e.path().extension() == ".wth") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

float FarthestFog() {
    float farthest = 0;
    for (const fs::path& file : WeatherFiles()) {
        WeatherRecord w;
        EXPECT_TRUE(LoadWeatherFile(&w, file.string().c_str())) << file;
        EXPECT_GT(w.f_fog_end, 0.0f) << file;
        farthest = std::max(farthest, w.f_fog_end);
    }
    return farthest;
}

// The zones of the demo, by name: every zone file under data\zones.
std::vector<std::string> DemoZones() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "data/zones"))
        if (e.path().extension() == ".zon") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The base texture id a new mower writes into a tile it mows.
constexpr int kMownTexture = 50;

// The texture the resource list names by id, decoded; none (and a failure) when it is missing,
// unreadable or not A8R8G8B8.
std::optional<platform::DdsImage> TextureById(int id) {
    std::istringstream list(ReadBytes(kGame / "data/textures.txt"));
    const std::string key = "set_texture|" + std::to_string(id) + "|";
    for (std::string line; std::getline(list, line);) {
        if (line.rfind(key, 0) != 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string bytes = ReadBytes(OnDisk(line.substr(key.size())));
        platform::DdsImage image;
        std::string error;
        if (!platform::ReadDds(bytes.data(), bytes.size(), &image, &error) || image.format != platform::Format::A8R8G8B8) {
            ADD_FAILURE() << line << ": " << error;
            return std::nullopt;
        }
        return image;
    }
    ADD_FAILURE() << "no texture " << id << " in textures.txt";
    return std::nullopt;
}

// The mean colour of a texture the resource list names by id: its last mip, 1 x 1, as R, G, B.
std::vector<float> MeanColour(int id) {
    const std::optional<platform::DdsImage> image = TextureById(id);
    if (!image) return {};
    const std::vector<uint8_t>& pixel = image->levels.back().data;  // B, G, R, A
    if (pixel.size() < 4) {
        ADD_FAILURE() << "texture " << id << ": its last mip holds no pixel";
        return {};
    }
    return {float(pixel[2]), float(pixel[1]), float(pixel[0])};
}

// The mean colour of the lightest tenth of a terrain texture's pixels (its full-size level), as
// R, G, B.
std::vector<float> LightestTenth(int id) {
    const std::optional<platform::DdsImage> image = TextureById(id);
    if (!image) return {};
    std::vector<std::vector<float>> pixels;
    const std::vector<uint8_t>& data = image->levels[0].data;  // B, G, R, A
    for (size_t k = 0; k + 3 < data.size(); k += 4) pixels.push_back({float(data[k + 2]), float(data[k + 1]), float(data[k])});
    std::sort(pixels.begin(), pixels.end(), [](const auto& a, const auto& b) {
        return 0.299f * a[0] + 0.587f * a[1] + 0.114f * a[2] > 0.299f * b[0] + 0.587f * b[1] + 0.114f * b[2];
    });
    std::vector<float> mean(3, 0.0f);
    const size_t tenth = std::max<size_t>(1, pixels.size() / 10);
    for (size_t k = 0; k < tenth; ++k)
        for (int c = 0; c < 3; ++c) mean[size_t(c)] += pixels[k][size_t(c)] / float(tenth);
    return mean;
}

float ColourDistance(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != 3 || b.size() != 3) return 0;
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The player sees what is left to mow: every "Mow" tile shows a texture of its own, plainly
// apart in colour from what the mower leaves (the mown id it writes) and from the lawn tiles
// around the area.
TEST_F(DemoContent, TheLongGrassToMowLooksApartFromTheMownGrassAndTheLawnAroundIt) {
    constexpr float kApart = 40.0f;  // of 441, the distance from black to white
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone->name);
        CMap& map = zone->map;
        const int mow = map.p_sub_manager->FindSubZone("Mow");
        ASSERT_GE(mow, 0);
        const int s = map.SubTiles();
        auto is_mow = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < map.TilesAcross() && r < map.TilesDown() &&
                   map.GetCell(c * s + 1, r * s + 1)->sub_zone == mow;
        };
        const std::vector<float> mown = MeanColour(kMownTexture);
        int borders = 0;
        for (int r = 0; r < map.TilesDown(); ++r)
            for (int c = 0; c < map.TilesAcross(); ++c) {
                if (!is_mow(c, r)) continue;
                const int id = map.GetTile(c, r)->base_texture;
                SCOPED_TRACE("tile " + std::to_string(c) + ", " + std::to_string(r));
                ASSERT_NE(id, kMownTexture);
                const std::vector<float> long_grass = MeanColour(id);
                EXPECT_GT(ColourDistance(long_grass, mown), kApart);
                const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& d : around) {
                    const int nc = c + d[0], nr = r + d[1];
                    if (nc < 0 || nr < 0 || nc >= map.TilesAcross() || nr >= map.TilesDown() || is_mow(nc, nr)) continue;
                    ++borders;
                    const int lawn = map.GetTile(nc, nr)->base_texture;
                    EXPECT_NE(lawn, id) << "beside tile " << nc << ", " << nr;
                    EXPECT_GT(ColourDistance(long_grass, MeanColour(lawn)), kApart) << "beside tile " << nc << ", " << nr;
                }
            }
        EXPECT_GT(borders, 0);
    }
}

// How a flat tile of the colour looks under the weather's light and fog, `distance` off: the
// texture's colour lit by the ambient light and the sun (a unit up normal), clamped, then drawn
// into the fog as far as the distance takes it; 0 to 255 a channel.
std::vector<float> SeenColour(const std::vector<float>& colour, const WeatherRecord& w, float distance) {
    const platform::Vector3 sun = platform::Vec3Normalize(w.v_light_dir);
    const float facing = std::max(0.0f, -sun.y);
    const float fog = w.f_fog_end > w.f_fog_start
                          ? std::clamp((distance - w.f_fog_start) / (w.f_fog_end - w.f_fog_start), 0.0f, 1.0f)
                          : 0.0f;
    const float light[3] = {w.v_ambient.x + w.v_light_diffuse.x * facing, w.v_ambient.y + w.v_light_diffuse.y * facing,
                            w.v_ambient.z + w.v_light_diffuse.z * facing};
    const float haze[3] = {w.v_fog_colour.x * 255, w.v_fog_colour.y * 255, w.v_fog_colour.z * 255};
    std::vector<float> out(3);
    for (int k = 0; k < 3; ++k) out[size_t(k)] = std::min(255.0f, colour[size_t(k)] * light[k]) * (1 - fog) + haze[k] * fog;
    return out;
}

float Luma(const std::vector<float>& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// The long grass and the grass the mower leaves stay plainly apart in every light a lawn is
// seen in (every weather of the game and its mods: the sun, the storm, the night), near the
// mower and as far off as the far chase camera: the mown grass is much the lighter, and even the
// long grass's bright blade tips (its lightest tenth) stay darker than the mown grass.
TEST_F(DemoContent, TheLongGrassAndTheMownGrassStayApartInEveryLight) {
    constexpr float kLighter = 40.0f;  // of 255 in luma
    const std::vector<float> mown = MeanColour(kMownTexture);
    ASSERT_EQ(mown.size(), 3u);
    std::set<int> long_grass;
    for (const auto& zone : zones) {
        CMap& map = zone->map;
        const int mow = map.p_sub_manager->FindSubZone("Mow");
        for (int r = 0; r < map.TilesDown(); ++r)
            for (int c = 0; c < map.TilesAcross(); ++c)
                if (map.GetCell(c * map.SubTiles() + 1, r * map.SubTiles() + 1)->sub_zone == mow)
                    long_grass.insert(map.GetTile(c, r)->base_texture);
    }
    ASSERT_FALSE(long_grass.empty());
    int lights = 0;
    for (const fs::path& file : WeatherFiles()) {
        SCOPED_TRACE(file.string());
        WeatherRecord w;
        ASSERT_TRUE(LoadWeatherFile(&w, file.string().c_str()));
        ++lights;
        for (const int id : long_grass) {
            const std::vector<float> grass = MeanColour(id), tips = LightestTenth(id);
            ASSERT_EQ(tips.size(), 3u);
            for (const float distance : {10.0f, 47.0f}) {
                SCOPED_TRACE(distance);
                const float mown_luma = Luma(SeenColour(mown, w, distance));
                EXPECT_GT(mown_luma - Luma(SeenColour(grass, w, distance)), kLighter) << "texture " << id;
                EXPECT_GT(mown_luma, Luma(SeenColour(tips, w, distance))) << "texture " << id << "'s blade tips";
            }
        }
    }
    EXPECT_GE(lights, 4);
}

TEST_F(DemoContent, ZonesHaveSlopesAndBuildingsWithWallsAndRoofs) {
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone->name);
        const auto& heights = zone->map.heights;
        EXPECT_GT(*std::max_element(heights.begin(), heights.end()) - *std::min_element(heights.begin(), heights.end()),
                  1.0f);
        int roofed = 0, walled = 0;
        for (const SubZoneRecord& r : zone->map.p_sub_manager->records) {
            roofed += r.kind == 0;
            walled += r.kind != 3;
        }
        EXPECT_GE(roofed, 1);
        EXPECT_GE(walled, 2);
    }
}

// An interface image of the game's directory, decoded: its size and the alpha of each pixel.
struct ShippedImage {
    int w = 0, h = 0;
    std::vector<uint8_t> alpha;
    bool Load(const std::string& game_path) {
        const std::string bytes = ReadBytes(OnDisk(game_path));
        platform::DdsImage image;
        std::string error;
        if (!platform::ReadDds(bytes.data(), bytes.size(), &image, &error) ||
            image.format != platform::Format::A8R8G8B8) {
            ADD_FAILURE() << game_path << ": " << error;
            return false;
        }
        w = int(image.width);
        h = int(image.height);
        const platform::DdsLevel& top = image.levels.front();
        alpha.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) alpha.push_back(top.data[size_t(y) * top.pitch + size_t(x) * 4 + 3]);
        return true;
    }
    // Pixels of the rectangle that lie off the image or on its clear surround.
    int Uncovered(float x0, float y0, float rw, float rh) const {
        int missing = 0;
        for (int y = int(y0); y < int(y0 + rh); ++y)
            for (int x = int(x0); x < int(x0 + rw); ++x)
                if (x < 0 || y < 0 || x >= w || y >= h || alpha[size_t(y) * size_t(w) + size_t(x)] < 128) ++missing;
        return missing;
    }
};

// A rectangle of the screen, right and bottom just past it.
struct ScreenRect {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// One look as a box carries it once styled: its text area, its icons and its background.
struct Look {
    std::string name;
    float text[4];
    std::vector<std::pair<std::string, std::pair<float, float>>> icons;  // file, offset
    std::string background;
};

Look LookOf(const std::string& name, const CTextBox& box) {
    Look look{name, {box.f_text_x, box.f_text_y, box.f_text_width, box.f_text_height}, {}, ""};
    // Icons are buttons: the normal and the pressed look, each checked where it is drawn.
    auto add = [&](const CPic* icon, float x, float y) {
        if (!icon) return;
        look.icons.push_back({icon->st_normal_file, {x, y}});
        look.icons.push_back({icon->st_click_file, {x, y}});
    };
    add(box.UpArrow(), box.f_up_x, box.f_up_y);
    add(box.DownArrow(), box.f_down_x, box.f_down_y);
    add(box.OkIcon(), box.f_ok_x, box.f_ok_y);
    if (const CPic* back = box.Background()) look.background = back->st_resource_name;
    return look;
}

// The backgrounds the demo's scripts give their boxes themselves (DialogSetBG).
std::vector<std::string> ScriptBackgrounds() {
    static const std::regex call("DialogSetBG\\([^,]+, *\"([^\"]+)\"\\)");
    std::vector<std::string> files;
    // The game's own scripts and the bundled mods', which lay their boxes on the same panels.
    std::vector<fs::path> folders = {kGame / "script"};
    for (const fs::directory_entry& mod : fs::directory_iterator(kGame / "mod"))
        if (fs::is_directory(mod.path() / "script")) folders.push_back(mod.path() / "script");
    for (const fs::path& folder : folders)
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.path().extension() != ".c") continue;
            const std::string text = Narrow(ReadBytes(e.path()));
            for (const std::string& file : GamePathsIn(text, call)) files.push_back(file);
        }
    return files;
}

// Every dialog look the game gives a box (the three styles and the conversation's dialog and
// answer list), laid on the panel image it names as the game ships it, and on every panel the
// demo's scripts put under a box: the text area and every arrow and OK icon lie on the panel,
// none on the clear surround or off the image.
TEST(DemoInterface, EveryLookFitsThePanelImageItIsLaidOn) {
    LogCapture log;
    CThingList list;
    ScopedValue<CThingList*> use_list(g_app.p_thing_list, &list);
    std::vector<Look> looks;
    const std::pair<const char*, const TextBoxStyle*> styles[] = {
        {"DialogSetStyleDefault", &kDialogStyleDefault}, {"DialogSetStyleMow", &kDialogStyleMow},
        {"DialogSetStyleLoad", &kDialogStyleLoad}};
    for (const auto& [name, style] : styles) {
        auto* box = new CTextBox();
        list.AddThing(box);
        ApplyTextBoxStyle(box, *style);
        looks.push_back(LookOf(name, *box));
    }
    auto* talk = new CConversation();
    list.AddThing(talk);
    talk->GetDialog();
    talk->GetChoice();
    ASSERT_TRUE(talk->Dialog() && talk->ChoiceList());
    looks.push_back(LookOf("the conversation's dialog", *talk->Dialog()));
    looks.push_back(LookOf("the conversation's answers", *talk->ChoiceList()));
    // The choice lists' own panel, which the guide offers a mod for its lists, beside those the
    // scripts name.
    std::vector<std::string> script_backgrounds = ScriptBackgrounds();
    script_backgrounds.push_back("interface\\choice.dds");
    int checked = 0;
    for (const Look& look : looks) {
        ASSERT_FALSE(look.background.empty()) << look.name;
        ASSERT_GE(look.icons.size(), 4u) << look.name;
        std::vector<std::string> panels = {look.background};
        panels.insert(panels.end(), script_backgrounds.begin(), script_backgrounds.end());
        for (const std::string& panel : panels) {
            SCOPED_TRACE(look.name + " on " + panel);
            ShippedImage image;
            ASSERT_TRUE(image.Load(panel));
            EXPECT_EQ(image.Uncovered(look.text[0], look.text[1], look.text[2], look.text[3]), 0) << "the text area";
            for (const auto& [file, at] : look.icons) {
                ShippedImage icon;
                ASSERT_TRUE(icon.Load(file));
                EXPECT_EQ(image.Uncovered(at.first, at.second, float(icon.w), float(icon.h)), 0) << file;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 5);
    list.DeleteAll();
}

// The portraits the scripts of the game and its mods give their conversations
// (ConversationSetPic), from the folder of each script.
std::vector<std::string> ScriptPortraits() {
    static const std::regex call("ConversationSetPic\\([^,]+, *\"([^\"]+)\"\\)");
    std::vector<fs::path> folders = {kGame / "script"};
    for (const fs::directory_entry& mod : fs::directory_iterator(kGame / "mod"))
        if (fs::is_directory(mod.path() / "script")) folders.push_back(mod.path() / "script");
    std::vector<std::string> files;
    for (const fs::path& folder : folders)
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.path().extension() != ".c") continue;
            for (const std::string& file : GamePathsIn(Narrow(ReadBytes(e.path())), call)) files.push_back(file);
        }
    return files;
}

// Every portrait of the season and the mods is a picture of one size whose face, where the
// conversation stands it (at 589, 22 of 800 x 600, over its dialog at 184, 43), lies wholly on
// the dialog's panel (interface\textbox.dds), under the money panel (interface\purse_back.dds
// at 536, 2, which the heads-up display draws above it), right of the dialog's text (395 x 168
// at 15, 15) and clear of its page arrows (32 x 32 at 422, 114 and 422, 161).
TEST(DemoInterface, EveryPortraitsFaceLiesOnTheDialogsPanelClearOfItsTextArrowsAndTheMoneyPanel) {
    const std::vector<std::string> portraits = ScriptPortraits();
    ASSERT_GE(portraits.size(), 3u) << "Mrs Pim's, Mr Ashby's and the vicar's";
    ShippedImage panel, purse, first;
    ASSERT_TRUE(panel.Load("interface\\textbox.dds"));
    ASSERT_TRUE(purse.Load("interface\\purse_back.dds"));
    ASSERT_TRUE(first.Load(portraits[0]));
    constexpr int kPortraitX = 589, kPortraitY = 22, kDialogX = 184, kDialogY = 43, kPurseX = 536, kPurseY = 2;
    const ScreenRect text = {kDialogX + 15, kDialogY + 15, kDialogX + 15 + 395, kDialogY + 15 + 168};
    const ScreenRect arrows[] = {{kDialogX + 422, kDialogY + 114, kDialogX + 454, kDialogY + 146},
                                 {kDialogX + 422, kDialogY + 161, kDialogX + 454, kDialogY + 193}};
    for (const std::string& file : portraits) {
        SCOPED_TRACE(file);
        ShippedImage face;
        ASSERT_TRUE(face.Load(file));
        EXPECT_EQ(face.w, first.w) << "the size of " << portraits[0];
        EXPECT_EQ(face.h, first.h) << "the size of " << portraits[0];
        int shown = 0, off_panel = 0, under_purse = 0, on_text = 0, on_arrows = 0;
        for (int y = 0; y < face.h; ++y)
            for (int x = 0; x < face.w; ++x) {
                if (face.Uncovered(float(x), float(y), 1, 1)) continue;
                ++shown;
                const int sx = kPortraitX + x, sy = kPortraitY + y;
                off_panel += panel.Uncovered(float(sx - kDialogX), float(sy - kDialogY), 1, 1);
                under_purse += !purse.Uncovered(float(sx - kPurseX), float(sy - kPurseY), 1, 1);
                on_text += text.Holds(sx, sy);
                for (const ScreenRect& arrow : arrows) on_arrows += arrow.Holds(sx, sy);
            }
        EXPECT_GT(shown, face.w * face.h / 3) << "a face to see";
        EXPECT_EQ(off_panel, 0);
        EXPECT_EQ(under_purse, 0);
        EXPECT_EQ(on_text, 0);
        EXPECT_EQ(on_arrows, 0);
    }
}

// Each building's walls as the zone loader builds them: along the bottom edge of every side
// that is drawn, the wall stands on the ground (no gap under it where the ground dips) and
// shows above it (no piece sunk into a rise), and a roof never lies below the ground it covers.
TEST(DemoBuildings, EveryBuildingsBaseMeetsTheGroundItStandsOn) {
    LogCapture log;
    for (const DemoZone& demo : kDemoZones) {
        const char* zone = demo.name;
        SCOPED_TRACE(zone);
        WorldScope world;
        ASSERT_TRUE(world.map.LoadZone((kGame / "data/zones" / (std::string(zone) + ".zon")).string().c_str()));
        const CTerrain& ground = *world.terrain;
        const float width = float(world.map.TilesAcross()) * world.map.TileSize();
        const float depth = float(world.map.TilesDown()) * world.map.TileSize();
        int sides = 0;
        for (int b = 0; b < world.buildings->Count(); ++b) {
            const CBuilding& building = *world.Building(b);
            const std::string name = world.map.p_sub_manager->Get(building.i_sub_zone)->name;
            building.ForEachWallFace([&](const WallTile&, int, const BuildingVertex* face) {
                    ++sides;
                    for (int k = 0; k <= 8; ++k) {
                        const float t = float(k) / 8.0f;
                        const float x = face[0].pos.x + (face[5].pos.x - face[0].pos.x) * t;
                        const float z = face[0].pos.z + (face[5].pos.z - face[0].pos.z) * t;
                        const float bottom = face[0].pos.y + (face[5].pos.y - face[0].pos.y) * t;
                        const float top = face[1].pos.y + (face[2].pos.y - face[1].pos.y) * t;
                        // The drawn ground: on the zone's far edges the last tile's own edge.
                        const float h = ground.GetHeight(std::min(x, width - 0.001f), std::min(z, depth - 0.001f));
                        EXPECT_LE(bottom, h + 0.02f) << name << " wall gapes above the ground at " << x << ", " << z;
                        EXPECT_GE(top - h, 0.5f * (top - bottom)) << name << " wall sinks into the ground at " << x
                                                                 << ", " << z;
                    }
                });
            building.ForEachRoof([&](const RoofTile&, const BuildingVertex* square) {
                for (int k = 0; k < CBuilding::kVerticesPerSide; ++k) {
                    const BuildingVertex& v = square[k];
                    EXPECT_GT(v.pos.y, ground.GetHeight(std::min(v.pos.x, width - 0.001f), std::min(v.pos.z, depth - 0.001f)) + 0.1f)
                        << name << " roof under the ground";
                }
            });
        }
        EXPECT_GT(sides, 100);
    }
}

// The mower as the game draws it, turned half round from its heading, driven along that heading
// (facing each of eight ways): its handle (the top of the model) trails behind its wheels' middle,
// and with the grass box under it the mower reaches farther behind than ahead.
TEST(DemoModels, TheMowerDrivesWithItsHandleAndGrassBoxTrailing) {
    platform::XMesh mesh;
    std::string error;
    ASSERT_TRUE(platform::ImportXMesh(OnDisk("model\\lawnmower2.x").string(), &mesh, &error)) << error;
    ASSERT_FALSE(mesh.positions.empty());
    platform::Vector3 top = mesh.positions[0];
    for (const platform::Vector3& p : mesh.positions)
        if (p.y > top.y) top = p;
    for (int way = 0; way < 8; ++way) {
        const float heading = float(way) * platform::kPi / 4.0f;
        const float drawn = heading + platform::kPi, c = std::cos(drawn), s = std::sin(drawn);
        // How far ahead of the model's origin a point of it is drawn.
        auto ahead = [&](const platform::Vector3& p) {
            return (p.x * c + p.z * s) * std::sin(heading) + (-p.x * s + p.z * c) * std::cos(heading);
        };
        float front = 0, back = 0;
        for (const platform::Vector3& p : mesh.positions) front = std::max(front, ahead(p)), back = std::min(back, ahead(p));
        SCOPED_TRACE(heading);
        EXPECT_LT(ahead(top), -0.3f) << "the handle leads";
        EXPECT_LT(back, -front - 0.2f) << "the grass box leads";
    }
}

// The seconds of sound a WAV file of the game's directory holds (0 when it is not one).
double WavSeconds(const std::string& game_path) {
    const std::string b = ReadBytes(OnDisk(game_path));
    auto u32 = [&](size_t at) {
        return at + 4 <= b.size() ? uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                        uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24
                                  : 0u;
    };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
    uint32_t bytes_per_second = 0;
    for (size_t at = 12; at + 8 <= b.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        if (b.compare(at, 4, "fmt ") == 0) bytes_per_second = u32(at + 16);
        if (b.compare(at, 4, "data") == 0 && bytes_per_second) return double(u32(at + 4)) / bytes_per_second;
    }
    return 0;
}

// The mower plays its start sound once and holds the start state for 2700 ms before the
// running loop begins: the start sound lasts that long, so no silence falls between them.
TEST(DemoSounds, TheEngineStartSoundFillsTheStartState) {
    EXPECT_GE(WavSeconds("sound\\mow_start1.wav"), 2.7);
    EXPECT_LE(WavSeconds("sound\\mow_start1.wav"), 2.8);
    EXPECT_GT(WavSeconds("sound\\mow_loop1.wav"), 0.5);
}

// A triangle of the world that can stand between the camera and the mower.
struct Occluder {
    platform::Vector3 a, b, c;
};

// Whether the segment from p to q passes through the triangle (Moller-Trumbore), short of its
// ends.
bool SegmentHits(const platform::Vector3& p, const platform::Vector3& q, const Occluder& t) {
    const platform::Vector3 d = q - p, e1 = t.b - t.a, e2 = t.c - t.a;
    auto cross = [](const platform::Vector3& u, const platform::Vector3& v) {
        return platform::Vector3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    };
    auto dot = [](const platform::Vector3& u, const platform::Vector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    const platform::Vector3 h = cross(d, e2);
    const float det = dot(e1, h);
    if (std::fabs(det) < 1e-9f) return false;
    const platform::Vector3 s0 = p - t.a;
    const float u = dot(s0, h) / det;
    if (u < 0 || u > 1) return false;
    const platform::Vector3 qv = cross(s0, e1);
    const float v = dot(d, qv) / det;
    if (v < 0 || u + v > 1) return false;
    const float at = dot(e2, qv) / det;
    return at > 0.01f && at < 0.99f;
}

// What an item covers of the ground, across x and z, and its triangles among the occluders.
struct Footprint {
    float x0, z0, x1, z1;
    size_t first = 0, end = 0;
};

// The triangles of every building and of every item's X model placed as the zone places it
// (scaled, turned as its heading turns it, at its position), and, for an animated figure, a box around
// the path it walks; with the footprint of each item's triangles.
std::vector<Occluder> ZoneOccluders(const WorldScope& world, const CItemManager& store,
                                    const std::vector<std::unique_ptr<CItem>>& items, std::vector<Footprint>* footprints) {
    std::vector<Occluder> out;
    for (int b = 0; b < world.buildings->Count(); ++b) {
        const CBuilding& building = *world.buildings->GetBuilding(b);
        // Two triangles a shown wall side and a roof square.
        auto add = [&](const BuildingVertex* six) {
            for (int k = 0; k < 6; k += 3) out.push_back({six[k].pos, six[k + 1].pos, six[k + 2].pos});
        };
        building.ForEachWallFace([&](const WallTile&, int, const BuildingVertex* face) { add(face); });
        building.ForEachRoof([&](const RoofTile&, const BuildingVertex* square) { add(square); });
    }
    for (const auto& item : items) {
        const CItemClass* c = store.GetClass(item->i_class_id, item->i_class_index);
        if (!c) continue;
        const std::string file = c->st_file;
        // A model is drawn turned half round from its heading.
        const float h = item->f_heading + platform::kPi, ch = std::cos(h), sh = std::sin(h);
        const platform::Vector3 scale(item->v_scale.x * c->v_base_scale.x, item->v_scale.y * c->v_base_scale.y,
                                      item->v_scale.z * c->v_base_scale.z);
        auto place = [&](const platform::Vector3& m) {
            const float x = m.x * scale.x, y = m.y * scale.y, z = m.z * scale.z;
            return platform::Vector3(item->v_pos.x + x * ch + z * sh, item->v_pos.y + y, item->v_pos.z - x * sh + z * ch);
        };
        const size_t first = out.size();
        if (Lower(file).size() > 2 && Lower(file).substr(file.size() - 2) == ".x") {
            platform::XMesh mesh;
            std::string error;
            if (!platform::ImportXMesh(OnDisk(file).string(), &mesh, &error)) {
                ADD_FAILURE() << file << ": " << error;
                continue;
            }
            for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
                out.push_back({place(mesh.positions[mesh.indices[k]]), place(mesh.positions[mesh.indices[k + 1]]),
                               place(mesh.positions[mesh.indices[k + 2]])});
        } else if (item->p_person) {
            // A walker: about 1.7 tall and 0.5 across at its scale, along the 8.4 units it walks
            // forward from its place and back.
            const platform::Vector3 corners[8] = {place({-0.4f, 0, -0.4f}), place({0.4f, 0, -0.4f}),
                                                  place({0.4f, 0, 8.8f}),   place({-0.4f, 0, 8.8f}),
                                                  place({-0.4f, 1.7f, -0.4f}), place({0.4f, 1.7f, -0.4f}),
                                                  place({0.4f, 1.7f, 8.8f}),   place({-0.4f, 1.7f, 8.8f})};
            const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
            for (const auto& f : faces) {
                out.push_back({corners[f[0]], corners[f[1]], corners[f[2]]});
                out.push_back({corners[f[0]], corners[f[2]], corners[f[3]]});
            }
        }
        if (out.size() == first) continue;
        Footprint f{out[first].a.x, out[first].a.z, out[first].a.x, out[first].a.z};
        for (size_t k = first; k < out.size(); ++k)
            for (const platform::Vector3* p : {&out[k].a, &out[k].b, &out[k].c})
                f = {std::min(f.x0, p->x), std::min(f.z0, p->z), std::max(f.x1, p->x), std::max(f.z1, p->z)};
        f.first = first;
        f.end = out.size();
        footprints->push_back(f);
    }
    return out;
}

// The player's mower's two chase cameras (its camera modes 1 and 2: offset and pitch).
struct ChaseCamera {
    const char* name;
    platform::Vector3 offset;
};
constexpr ChaseCamera kChaseCameras[] = {
    {"close", {-20.0f, 10.0f, 0.25f}},
    {"far", {-40.0f, 25.0f, 0.5f}}};

// The game's view: a quarter of pi high, 800 x 600; the panel around the progress meter covers
// the screen from line 514 down (script\hud.c), so a mower drawn below that line is not seen.
constexpr float kHalfFovTan = 0.41421356f, kAspect = 800.0f / 600.0f;
constexpr float kMeterTopNdc = (300.0f - 514.0f) / 300.0f;

// Where the mower stands and which way it faces.
struct MowerPlace {
    platform::Vector3 pos;
    float heading;
};

// Where the mower works, where it drives and where it meets the lawn's edges: the middle of every
// tile of the "Mow" area, facing each of eight ways; every free cell it can reach from `start`,
// at the cell's middle (kept `margin` off the blocked cells beside it, as the mower keeps
// itself), facing each of eight ways; and beside every blocked cell it can reach, as close as it
// gets (its centre `margin` from the blocked cell), facing away from it.
std::vector<MowerPlace> MowerPlaces(CMap& map, const CTerrain& terrain, float margin, const platform::Vector3& start) {
    std::vector<MowerPlace> out;
    const float size = map.TileSize(), cell = map.CellSize();
    auto place = [&](float x, float z, float heading) {
        out.push_back({platform::Vector3(x, terrain.GetHeight(x, z), z), heading});
    };
    const int mow = map.p_sub_manager->FindSubZone("Mow");
    EXPECT_GE(mow, 0);
    for (int r = 0; r < map.TilesDown(); ++r)
        for (int c = 0; c < map.TilesAcross(); ++c) {
            const float x = (float(c) + 0.5f) * size, z = (float(r) + 0.5f) * size;
            if (map.GetCell(map.WorldToCell(x), map.WorldToCell(z))->sub_zone != mow) continue;
            for (int way = 0; way < 8; ++way) place(x, z, float(way) * platform::kPi / 4.0f);
        }
    const int across = map.CellsAcross(), down = map.CellsDown();
    const std::vector<char> reachable = ReachableCells(map, map.WorldToCell(start.x), map.WorldToCell(start.z));
    EXPECT_TRUE(std::find(reachable.begin(), reachable.end(), 1) != reachable.end()) << "the start is on a free cell";
    auto blocked = [&](int i, int j) { return !map.InBounds(i, j) || (map.GetCell(i, j)->flags & kCellBlocked); };
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            if (!reachable[size_t(i + j * across)]) continue;
            float x = (float(i) + 0.5f) * cell, z = (float(j) + 0.5f) * cell;
            const float x0 = float(i) * cell + margin, x1 = float(i + 1) * cell - margin;
            const float z0 = float(j) * cell + margin, z1 = float(j + 1) * cell - margin;
            // Off a blocked side, unless blocked on both (a lane one cell wide, driven along).
            if (blocked(i - 1, j) != blocked(i + 1, j)) x = blocked(i - 1, j) ? std::max(x, x0) : std::min(x, x1);
            if (blocked(i, j - 1) != blocked(i, j + 1)) z = blocked(i, j - 1) ? std::max(z, z0) : std::min(z, z1);
            for (int way = 0; way < 8; ++way) place(x, z, float(way) * platform::kPi / 4.0f);
            for (const auto& d : steps) {
                const int ni = i + d[0], nj = j + d[1];
                if (!blocked(ni, nj)) continue;
                float bx = (float(i) + 0.5f) * cell, bz = (float(j) + 0.5f) * cell;
                if (d[0]) bx = (float(i) + (d[0] > 0 ? 1.0f : 0.0f)) * cell - float(d[0]) * margin;
                if (d[1]) bz = (float(j) + (d[1] > 0 ? 1.0f : 0.0f)) * cell - float(d[1]) * margin;
                // Facing away, so the camera behind swings out over a hedge or up against a wall.
                place(bx, bz, std::atan2(-float(d[0]), -float(d[1])));
            }
        }
    return out;
}

// How near the mower gets to a blocked cell: it clips its moves at half its radius, and its
// radius is its model's bounding radius at its scale of 2.
float MowerMargin() {
    platform::XMesh mesh;
    std::string error;
    if (!platform::ImportXMesh(OnDisk("model\\lawnmower2.x").string(), &mesh, &error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    platform::Vector3 centre;
    float radius = 0;
    EXPECT_TRUE(platform::ComputeBoundingSphere(mesh.positions.data(), uint32_t(mesh.positions.size()),
                                                sizeof(platform::Vector3), &centre, &radius));
    return radius * 2.0f * 0.5f;
}

// One lawn as the cameras see it: its map and terrain, everything that stands on it, the
// ground models round it (the zone's items drawn from X models that lie flat, the fields), and
// the real camera behind a stand-in for the mower.
class LawnViews {
public:
    // The zone of the demo's data by its name, or any zone by its path without the extension
    // (a mod's, beside its own items).
    explicit LawnViews(const std::string& zone) : LawnViews(kGame / "data/zones" / zone) {}
    explicit LawnViews(const fs::path& base) : name_(base.stem().string()) {
        g_app.p_item_manager = &store_;
        for (const fs::directory_entry& e : fs::directory_iterator(kGame / "data"))
            if (e.path().extension() == ".ent") {
                EXPECT_NE(store_.LoadCategoryFile(e.path().string().c_str()), 0u);
            }
        loaded_ = world_.map.LoadZone((base.string() + ".zon").c_str());
        EXPECT_TRUE(loaded_) << base;
        const std::string bytes = ReadBytes(base.string() + ".obj");
        EXPECT_TRUE(ReadZoneItemBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), &items_));
        occluders_ = ZoneOccluders(world_, store_, items_, &footprints_);
        camera_ = new CCamera();
        world_.list.AddThing(camera_);
        mower_ = new CVisual();
        world_.list.AddThing(mower_);
        camera_->SetParent(mower_);
        camera_->SetLookAt(mower_);
        camera_->SetThirdPerson(1);
        camera_->f_look_height = 0.5f;
        camera_->f_follow_rate = CEntMower::kChaseFollowRate;
        for (const auto& item : items_)
            if (std::string(item->st_name) == "MowerStart") start_ = item->v_pos;
    }
    ~LawnViews() { g_app.p_item_manager = previous_store_; }

    bool Loaded() const { return loaded_; }
    CMap& Map() { return world_.map; }
    const CTerrain& Terrain() const { return *world_.terrain; }
    const std::vector<Occluder>& Occluders() const { return occluders_; }
    // Whether the mower there stands in an item's model, or in the neighbour's way: it drives
    // through gnomes, rocks and the neighbour, and while it is inside one no camera shows it.
    // The fields round the zone, a model the size of the world, do not count.
    bool InAnItem(const platform::Vector3& at, float margin) const {
        for (const Footprint& f : footprints_)
            if (f.x1 - f.x0 < 20 && f.z1 - f.z0 < 20 && at.x > f.x0 - margin && at.x < f.x1 + margin &&
                at.z > f.z0 - margin && at.z < f.z1 + margin)
                return true;
        return false;
    }
    // Whether scenery stands in the camera's view between the eye and the mower's body: a corner
    // or middle of a triangle of an item's model, more than kLowScenery above the ground under
    // it, nearer the eye than the body and in view in the foreground before it (below it on the
    // screen and within a quarter of the screen's width of it either way). Low things (a gnome,
    // a rock, the sign, the neighbour walking by) and the models that belong to a building (over
    // its roofed cells) do not count, nor the fields round the zone, ground rather than scenery.
    static constexpr float kLowScenery = 2.5f;
    bool SceneryBeforeMower(const platform::Vector3& body) const {
        const platform::Vector3 eye = Eye(), right = ViewRow(0), up = ViewRow(1), forward = ViewRow(2);
        auto depth_of = [&](const platform::Vector3& p) {
            const platform::Vector3 d = p - eye;
            return d.x * forward.x + d.y * forward.y + d.z * forward.z;
        };
        const float mower_depth = depth_of(body);
        const platform::Vector3 to_body = body - eye;
        const float body_x = (to_body.x * right.x + to_body.y * right.y + to_body.z * right.z) / (mower_depth * kHalfFovTan * kAspect);
        const float body_y = (to_body.x * up.x + to_body.y * up.y + to_body.z * up.z) / (mower_depth * kHalfFovTan);
        for (const Footprint& f : footprints_) {
            if (f.x1 - f.x0 >= 20 || f.z1 - f.z0 >= 20 || OnABuilding(f)) continue;
            for (size_t k = f.first; k < f.end; ++k) {
                const Occluder& t = occluders_[k];
                for (const platform::Vector3& p : {t.a, t.b, t.c, (t.a + t.b + t.c) / 3.0f}) {
                    if (p.y - world_.terrain->GetHeight(p.x, p.z) <= kLowScenery) continue;
                    const platform::Vector3 d = p - eye;
                    const float depth = depth_of(p);
                    if (depth <= 0.01f || depth >= mower_depth) continue;
                    const float x = (d.x * right.x + d.y * right.y + d.z * right.z) / (depth * kHalfFovTan * kAspect);
                    const float y = (d.x * up.x + d.y * up.y + d.z * up.z) / (depth * kHalfFovTan);
                    if (std::fabs(x - body_x) < 0.5f && y < body_y && y > -1) return true;
                }
            }
        }
        return false;
    }
    // Where the level script puts the mower: the zone's "MowerStart" item.
    const platform::Vector3& Start() const { return start_; }
    const platform::Vector3& Eye() const { return camera_->v_pos; }
    const platform::Matrix& CameraMatrix() const { return camera_->mat_camera; }

    // The camera settled behind the mower at `place`, come along from where the mower was a
    // moment ago.
    void Settle(const ChaseCamera& chase, const MowerPlace& place) {
        camera_->SetOffset(chase.offset.x, chase.offset.y, chase.offset.z);
        mower_->v_pos = place.pos;
        mower_->f_dir = mower_->f_direction = mower_->f_target_dir = place.heading;
        camera_->v_pos = place.pos + platform::Vector3(0, chase.offset.y, 0);
        camera_->f_tilt = chase.offset.z;
        for (int step = 0; step < 300; ++step) {
            clock_.AdvanceMs(10);
            camera_->Think();
        }
    }

    // The camera left standing where it is, watching the mower, as L leaves it; then the
    // mower moved to `pos`, facing `heading`, and a step of the camera.
    void Stand() { camera_->StandWatching(mower_); }
    void MoveMower(const platform::Vector3& pos, float heading) {
        mower_->v_pos = pos;
        mower_->f_dir = mower_->f_direction = mower_->f_target_dir = heading;
        clock_.AdvanceMs(10);
        camera_->Think();
    }
    // Whether the ground (the terrain, or a model lying on it) or anything standing on it lies
    // between the eye and the point; what lies outside the box of the line of sight is skipped,
    // quick enough for every place of every lawn.
    bool Hidden(const platform::Vector3& at) const {
        const platform::Vector3 eye = Eye();
        const platform::Vector3 lo(std::min(eye.x, at.x), std::min(eye.y, at.y), std::min(eye.z, at.z));
        const platform::Vector3 hi(std::max(eye.x, at.x), std::max(eye.y, at.y), std::max(eye.z, at.z));
        for (const Occluder& t : occluders_) {
            if (std::max({t.a.x, t.b.x, t.c.x}) < lo.x || std::min({t.a.x, t.b.x, t.c.x}) > hi.x ||
                std::max({t.a.y, t.b.y, t.c.y}) < lo.y || std::min({t.a.y, t.b.y, t.c.y}) > hi.y ||
                std::max({t.a.z, t.b.z, t.c.z}) < lo.z || std::min({t.a.z, t.b.z, t.c.z}) > hi.z)
                continue;
            if (SegmentHits(eye, at, t)) return true;
        }
        for (int k = 1; k < 40; ++k) {
            const platform::Vector3 p = eye + (at - eye) * (float(k) / 40.0f);
            if (p.y < world_.terrain->GetHeight(p.x, p.z)) return true;
        }
        return false;
    }

private:
    bool OnABuilding(const Footprint& f) const {
        const float x = (f.x0 + f.x1) * 0.5f, z = (f.z0 + f.z1) * 0.5f;
        const int i = world_.map.WorldToCell(x), j = world_.map.WorldToCell(z);
        const SubZoneRecord* sub = world_.map.GetCellSubZone(i, j);
        return sub && sub->kind == 0;
    }
    platform::Vector3 ViewRow(int r) const {
        const platform::Matrix& m = camera_->mat_camera;
        return platform::Vector3(m.m[r][0], m.m[r][1], m.m[r][2]);
    }
    std::string name_;
    LogCapture log_;
    platform::TestClock clock_;
    platform::ScopedClock scoped_clock_{&clock_};
    CItemManager* previous_store_ = g_app.p_item_manager;
    CItemManager store_;
    WorldScope world_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<CItem>> items_;
    std::vector<Occluder> occluders_;
    std::vector<Footprint> footprints_;
    platform::Vector3 start_;
    CCamera* camera_ = nullptr;
    CVisual* mower_ = nullptr;
    // The game's camera, free, moves only on a host.
    ScopedValue<int32_t> host_{g_app.i_host_id, 1};
};

platform::Vector3 Row(const platform::Matrix& m, int r) { return platform::Vector3(m.m[r][0], m.m[r][1], m.m[r][2]); }
float Dot(const platform::Vector3& a, const platform::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where the middle of the mower shows on the screen seen with the camera's matrix: whether it is
// on the screen above the meter, and its place there.
bool MowerOnScreen(const platform::Vector3& eye, const platform::Matrix& m, const platform::Vector3& body, float* x,
                   float* y) {
    const platform::Vector3 d = body - eye;
    const float depth = Dot(d, Row(m, 2));
    *x = depth > 0 ? Dot(d, Row(m, 0)) / (depth * kHalfFovTan * kAspect) : 9.0f;
    *y = depth > 0 ? Dot(d, Row(m, 1)) / (depth * kHalfFovTan) : 9.0f;
    return std::fabs(*x) < 0.95f && *y < 0.95f && *y > kMeterTopNdc + 0.05f;
}

// Both chase cameras, driven by the real camera at the mower's chase rate over the zone's
// terrain, blocked cells and ceilings, behind a stand-in for the mower over the whole "Mow"
// area, on every cell the mower can reach from its start and hard against everything that
// blocks it, on every zone of the demo: once the camera has settled, nothing of the zone (its
// buildings, its items' models, its walking figure, the ground) lies on the line from the eye
// to the middle of the mower, the mower is on the screen above the meter, and no scenery (a
// tree's crown, say) stands in the view's foreground, between the eye and the mower.
// The demo's lawns and the bundled mods' lawns alike, each a test of its own: a lawn's views take
// a minute of a sanitizer build, and apart they share the machine's cores.
std::vector<fs::path> ChaseZones() {
    std::vector<fs::path> zones;
    std::error_code error;
    for (fs::directory_iterator e(kGame / "data/zones", error), end; !error && e != end; e.increment(error))
        if (e->path().extension() == ".zon") zones.push_back(e->path().parent_path() / e->path().stem());
    for (fs::directory_iterator mod(kGame / "mod", error), end; !error && mod != end; mod.increment(error)) {
        std::error_code inner;
        for (fs::directory_iterator e(mod->path() / "data", inner), last; !inner && e != last; e.increment(inner))
            if (e->path().extension() == ".zon") zones.push_back(e->path().parent_path() / e->path().stem());
    }
    std::sort(zones.begin(), zones.end());
    return zones;
}

TEST(DemoCamera, EveryLawnOfTheDemoAndItsModsHasItsViewsChecked) {
    const std::vector<fs::path> zones = ChaseZones();
    size_t demo = 0;
    for (const fs::path& zone : zones) demo += zone.parent_path() == kGame / "data/zones";
    EXPECT_EQ(demo, DemoZones().size());
    EXPECT_GT(zones.size(), demo) << "no mod's lawn";
}

class ChaseViews : public ::testing::TestWithParam<fs::path> {};

TEST_P(ChaseViews, TheChaseCamerasSeeTheMowerEverywhereItCanDrive) {
    const float margin = MowerMargin();
    ASSERT_GT(margin, 0.2f);
    const fs::path& zone = GetParam();
    SCOPED_TRACE(zone.string());
    LawnViews lawn(zone);
    ASSERT_TRUE(lawn.Loaded());
    ASSERT_FALSE(lawn.Occluders().empty());
    const std::vector<MowerPlace> places = MowerPlaces(lawn.Map(), lawn.Terrain(), margin, lawn.Start());
    EXPECT_GT(places.size(), 2000u);
    int failures = 0;
    for (const ChaseCamera& chase : kChaseCameras)
        for (const MowerPlace& place : places) {
            if (lawn.InAnItem(place.pos, margin)) continue;
            lawn.Settle(chase, place);
            const platform::Vector3 body = place.pos + platform::Vector3(0, 0.8f, 0);
            float x = 0, y = 0;
            const bool on_screen = MowerOnScreen(lawn.Eye(), lawn.CameraMatrix(), body, &x, &y);
            const bool hidden = lawn.Hidden(body);
            const bool scenery = lawn.SceneryBeforeMower(body);
            if (on_screen && !hidden && !scenery) continue;
            // The first few of a lawn say where; the count says how many.
            if (++failures <= 20)
                ADD_FAILURE() << "the " << chase.name << " camera at " << lawn.Eye().x << ", " << lawn.Eye().y << ", "
                              << lawn.Eye().z
                              << (hidden        ? " has the mower hidden"
                                  : !on_screen ? " has the mower off the screen"
                                               : " has scenery in its foreground")
                              << " (at " << x << ", " << y << "): the mower at " << place.pos.x << ", " << place.pos.z
                              << " facing " << place.heading;
        }
    EXPECT_EQ(failures, 0) << "views of " << places.size() * 2 << " without the mower";
}

INSTANTIATE_TEST_SUITE_P(DemoCamera, ChaseViews, ::testing::ValuesIn(ChaseZones()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.parent_path().parent_path().filename().string() + "_" +
                                                info.param.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The camera left standing with L wherever either chase camera stood behind the mower on the
// "Mow" area of every lawn, facing each of four ways, while the mower drives on straight at its
// 9 units a second, or backs toward and past the camera, until the edging or a wall stops it:
// on every step while the mower is nearer than 60 units and the camera looks down on it at less
// than 60 degrees, the mower is on the screen above the meter.
TEST(DemoCamera, TheCameraLeftStandingKeepsTheMowerInView) {
    constexpr float kWatchedWithin = 60.0f, kSteepest = 1.0471976f;
    const float margin = MowerMargin();
    ASSERT_GT(margin, 0.2f);
    int drives = 0, out_of_range = 0, steps_seen = 0;
    for (const std::string& zone : DemoZones()) {
        SCOPED_TRACE(zone);
        LawnViews lawn(zone);
        ASSERT_TRUE(lawn.Loaded());
        CMap& map = lawn.Map();
        std::vector<MowerPlace> places;
        for (int r = 0; r < map.TilesDown(); ++r)
            for (int c = 0; c < map.TilesAcross(); ++c) {
                const float x = (float(c) + 0.5f) * map.TileSize(), z = (float(r) + 0.5f) * map.TileSize();
                if (map.GetCell(map.WorldToCell(x), map.WorldToCell(z))->sub_zone != map.p_sub_manager->FindSubZone("Mow"))
                    continue;
                for (int way = 0; way < 4; ++way)
                    places.push_back({platform::Vector3(x, lawn.Terrain().GetHeight(x, z), z), float(way) * platform::kPi / 2});
            }
        ASSERT_GT(places.size(), 40u);
        for (const ChaseCamera& chase : kChaseCameras)
            for (const MowerPlace& place : places)
                for (const float way : {1.0f, -1.0f}) {
                    lawn.Settle(chase, place);
                    lawn.Stand();
                    ++drives;
                    const float dx = way * std::sin(place.heading), dz = way * std::cos(place.heading);
                    platform::Vector3 pos = place.pos;
                    for (int step = 0; step < 800; ++step) {
                        const float nx = pos.x + dx * 0.09f, nz = pos.z + dz * 0.09f;
                        if (map.IsBlocked(nx + dx * margin, nz + dz * margin)) break;
                        pos = platform::Vector3(nx, lawn.Terrain().GetHeight(nx, nz), nz);
                        lawn.MoveMower(pos, place.heading);
                        const platform::Vector3 body = pos + platform::Vector3(0, 0.8f, 0), d = body - lawn.Eye();
                        const float flat = std::hypot(d.x, d.z);
                        if (platform::Vec3Length(d) > kWatchedWithin || std::atan2(-d.y, flat) > kSteepest) {
                            ++out_of_range;
                            break;
                        }
                        ++steps_seen;
                        float x = 0, y = 0;
                        if (!MowerOnScreen(lawn.Eye(), lawn.CameraMatrix(), body, &x, &y)) {
                            ADD_FAILURE() << "the camera left standing at " << lawn.Eye().x << ", " << lawn.Eye().y << ", "
                                          << lawn.Eye().z << " behind the " << chase.name << " place has the mower at "
                                          << pos.x << ", " << pos.z << " off the screen (at " << x << ", " << y << ")";
                            break;
                        }
                    }
                }
    }
    EXPECT_GT(drives, 150);
    EXPECT_GT(out_of_range, 0) << "some drives go out of its range";
    EXPECT_GT(steps_seen, 20000);
}

// No view of either chase camera, from anywhere the mower can stand, reaches the end of the
// world: every line of sight that goes down meets the ground (the terrain or the fields round
// it) before it leaves the ground's extent, unless the fog has covered everything by then.
TEST(DemoCamera, NoViewReachesTheWorldsEdge) {
    int rays = 0;
    const float fog_end = FarthestFog();
    for (const std::string& zone : DemoZones()) {
        SCOPED_TRACE(zone);
        LawnViews lawn(zone);
        ASSERT_TRUE(lawn.Loaded());
        CMap& map = lawn.Map();
        const float width = float(map.TilesAcross()) * map.TileSize(), depth_z = float(map.TilesDown()) * map.TileSize();
        // The ground: the terrain's rectangle, and the models lying round it.
        float x0 = 0, z0 = 0, x1 = width, z1 = depth_z;
        std::vector<Occluder> around;
        for (const Occluder& t : lawn.Occluders())
            for (const platform::Vector3* p : {&t.a, &t.b, &t.c})
                if (p->x < -0.01f || p->z < -0.01f || p->x > width + 0.01f || p->z > depth_z + 0.01f) {
                    around.push_back(t);
                    break;
                }
        for (const Occluder& t : around)
            for (const platform::Vector3* p : {&t.a, &t.b, &t.c})
                x0 = std::min(x0, p->x), z0 = std::min(z0, p->z), x1 = std::max(x1, p->x), z1 = std::max(z1, p->z);
        auto leaves = [&](const platform::Vector3& o, const platform::Vector3& d, float ax0, float az0, float ax1,
                          float az1) {
            float t = 1e9f;
            if (d.x > 1e-6f) t = std::min(t, (ax1 - o.x) / d.x);
            if (d.x < -1e-6f) t = std::min(t, (ax0 - o.x) / d.x);
            if (d.z > 1e-6f) t = std::min(t, (az1 - o.z) / d.z);
            if (d.z < -1e-6f) t = std::min(t, (az0 - o.z) / d.z);
            return std::max(t, 0.0f);
        };
        std::vector<MowerPlace> places;
        for (int r = 0; r < map.TilesDown(); ++r)
            for (int c = 0; c < map.TilesAcross(); ++c) {
                const float x = (float(c) + 0.5f) * map.TileSize(), z = (float(r) + 0.5f) * map.TileSize();
                if (map.IsBlocked(x, z)) continue;
                for (int way = 0; way < 8; ++way)
                    places.push_back({platform::Vector3(x, lawn.Terrain().GetHeight(x, z), z), float(way) * platform::kPi / 4.0f});
            }
        ASSERT_FALSE(places.empty());
        for (const ChaseCamera& chase : kChaseCameras)
            for (const MowerPlace& place : places) {
                lawn.Settle(chase, place);
                const platform::Vector3 eye = lawn.Eye();
                const platform::Matrix& m = lawn.CameraMatrix();
                const platform::Vector3 right = Row(m, 0), up = Row(m, 1), forward = Row(m, 2);
                bool edge_seen = false;
                // The top half of the screen, where the ground reaches farthest.
                for (int row = 0; row < 3 && !edge_seen; ++row)
                    for (int column = 0; column < 9 && !edge_seen; ++column) {
                        const float nx = float(column - 4) / 4.0f, ny = 1.0f - float(row) * 0.5f;
                        const platform::Vector3 d = platform::Vec3Normalize(
                            right * (nx * kHalfFovTan * kAspect) + up * (ny * kHalfFovTan) + forward);
                        ++rays;
                        if (d.y >= 0) continue;  // the sky
                        const float out = leaves(eye, d, x0, z0, x1, z1);
                        if (out * Dot(d, forward) >= fog_end) continue;  // lost in the fog first
                        bool ground = false;
                        const float on_zone = leaves(eye, d, 0, 0, width, depth_z);
                        for (float t = 0.5f; t < on_zone && !ground; t += 0.5f) {
                            const platform::Vector3 p = eye + d * t;
                            ground = p.x >= 0 && p.z >= 0 && p.x <= width && p.z <= depth_z &&
                                     p.y < lawn.Terrain().GetHeight(p.x, p.z);
                        }
                        for (size_t k = 0; k < around.size() && !ground; ++k)
                            ground = SegmentHits(eye, eye + d * out, around[k]);
                        if (!ground) {
                            edge_seen = true;
                            ADD_FAILURE() << "the " << chase.name << " camera at " << eye.x << ", " << eye.y << ", "
                                          << eye.z << " behind the mower at " << place.pos.x << ", " << place.pos.z
                                          << " facing " << place.heading << " sees past the ground at " << nx << ", "
                                          << ny << " of the screen";
                        }
                    }
                if (edge_seen) break;
            }
    }
    EXPECT_GT(rays, 40000);
}

// The sky box's texture as the game's directory has it, decoded: its pixels (0xAARRGGBB) and size.
bool SkyPixels(const std::string& game_path, std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
    const std::string bytes = ReadBytes(OnDisk(game_path));
    platform::DdsImage image;
    std::string error;
    if (!platform::ReadDds(bytes.data(), bytes.size(), &image, &error) || image.levels.empty()) {
        ADD_FAILURE() << game_path << ": " << error;
        return false;
    }
    const platform::DdsLevel& level = image.levels[0];
    *width = level.width;
    *height = level.height;
    return platform::DecodeToArgb(image.format, level.data.data(), level.data.size(), level.width, level.height,
                                  level.pitch, argb);
}

// The mean colour (0 to 255 a channel) of rows [row0, row1) of the pixels.
std::vector<float> MeanOfRows(const std::vector<uint32_t>& argb, uint32_t width, uint32_t row0, uint32_t row1) {
    std::vector<float> sum(3, 0.0f);
    for (uint32_t y = row0; y < row1; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y) * width + x];
            sum[0] += float((p >> 16) & 0xFF), sum[1] += float((p >> 8) & 0xFF), sum[2] += float(p & 0xFF);
        }
    for (float& c : sum) c /= float(width * (row1 - row0));
    return sum;
}

// The land fades into the sky without a line in every weather of the game and its mods: the
// fields and the hills far off take the fog's colour, and so do the sky box's sides from the
// horizon (their middle row) down, the row just above it, and the box's bottom.
TEST(DemoWeather, EverySkyMeetsTheFogAtTheHorizon) {
    constexpr float kNear = 8.0f;  // of 441: what a texture's 16-bit colours round to
    int sides = 0;
    for (const fs::path& file : WeatherFiles()) {
        SCOPED_TRACE(file.string());
        WeatherRecord w;
        ASSERT_TRUE(LoadWeatherFile(&w, file.string().c_str()));
        const std::vector<float> fog = {w.v_fog_colour.x * 255.0f, w.v_fog_colour.y * 255.0f, w.v_fog_colour.z * 255.0f};
        for (int k = 1; k < 6; ++k) {
            SCOPED_TRACE(w.st_sky_box[k]);
            std::vector<uint32_t> argb;
            uint32_t width = 0, height = 0;
            ASSERT_TRUE(SkyPixels(w.st_sky_box[k], &argb, &width, &height));
            if (k == 1) {
                EXPECT_LT(ColourDistance(MeanOfRows(argb, width, 0, height), fog), kNear) << "the bottom";
                continue;
            }
            ++sides;
            EXPECT_LT(ColourDistance(MeanOfRows(argb, width, height / 2, height), fog), kNear) << "below the horizon";
            EXPECT_LT(ColourDistance(MeanOfRows(argb, width, height / 2 - 1, height / 2), fog), kNear)
                << "just above the horizon";
        }
    }
    EXPECT_GE(sides, 16);
}

// The files of the game's "script" folder and of every mod's.
std::vector<fs::path> GameScriptFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script")) files.push_back(e.path());
    for (const fs::directory_entry& mod : fs::directory_iterator(kGame / "mod"))
        if (fs::is_directory(mod.path() / "script"))
            for (const fs::directory_entry& e : fs::directory_iterator(mod.path() / "script")) files.push_back(e.path());
    return files;
}

// Quoted game paths of a text: names with a folder and a file extension the game loads.
std::vector<std::string> QuotedPaths(const std::string& text) {
    static const std::regex quoted("\"([A-Za-z0-9_]+(\\\\\\\\|\\\\)[A-Za-z0-9_\\\\]+\\.(dds|wav|mid|x|md2|kdl|pss|c|zon|wth|dat))\"");
    return GamePathsIn(text, quoted);
}

TEST_F(DemoContent, EveryFileTheDataNamesIsInTheBuild) {
    const std::set<std::string> archive = ArchiveMembers();
    EXPECT_EQ(archive.size(), 4u);
    std::vector<std::pair<std::string, std::string>> named;  // (who names it, the path)
    // What the engine and the game name themselves.
    for (const char* path :
         {"script\\init.c", "script\\grass.pss", "script\\smoke.pss", "script\\damage_smoke.pss",
          "script\\fire_mower.pss", "script\\damage_mod.c", "model\\lawnmower2.x", "model\\lightning.dds",
          "texture\\skydome\\skydome.x", "texture\\sky.dds", "texture\\unknown.dds", "texture\\transparent.dds",
          "interface\\textbox.dds", "interface\\small_textbox.dds", "interface\\arrow_up.dds",
          "interface\\arrow_up_2.dds", "interface\\arrow_down.dds", "interface\\arrow_down_2.dds",
          "interface\\dialog_ok.dds", "interface\\dialog_ok_2.dds", "sound\\click.wav", "sound\\click2.wav",
          "sound\\click3.wav", "sound\\mow_start1.wav", "sound\\mow_loop1.wav", "sound\\mow_stop1.wav",
          "sound\\roll.wav", "sound\\pop.wav", "sound\\drop.wav", "sound\\fall.wav", "sound\\fire.wav",
          "sound\\explode.wav", "data\\textures.txt", "data\\resource.dat", "mod\\nightmow\\mod_info.txt"})
        named.push_back({"the game", path});
    // Item classes: their models or pictures and their scripts.
    for (const auto& zone : zones)
        for (const auto& top : zone->items)
            ForEachItem(*top, [&](const CItem& item) {
                const CItemClass* c = store.GetClass(item.i_class_id, item.i_class_index);
                if (!c) return;
                named.push_back({c->st_name, c->st_file});
                if (c->st_script[0]) named.push_back({c->st_name, c->st_script});
            });
    // Weather files: sky-box faces, dome texture, script.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kGame))
        if (e.path().extension() == ".wth") {
            WeatherRecord w;
            ASSERT_TRUE(LoadWeatherFile(&w, e.path().string().c_str())) << e.path();
            const std::string who = e.path().filename().string();
            for (const auto& face : w.st_sky_box)
                if (face[0]) named.push_back({who, face});
            if (w.st_dome_texture[0]) named.push_back({who, w.st_dome_texture});
            if (w.st_script[0]) named.push_back({who, w.st_script});
        }
    // The resource list.
    std::istringstream list(ReadBytes(kGame / "data/textures.txt"));
    for (std::string line; std::getline(list, line);) {
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << "textures.txt lines end in CR LF";
        line.pop_back();
        named.push_back({"textures.txt", line.substr(line.rfind('|') + 1)});
    }
    // Scripts (on disk, the mods' among them, and in the archive) and particle scripts.
    for (const fs::path& file : GameScriptFiles()) {
        const fs::directory_entry e(file);
        const std::string bytes = ReadBytes(e.path());
        const std::string text = e.path().extension() == ".c" ? Narrow(bytes) : bytes;
        for (const std::string& path : QuotedPaths(text)) named.push_back({e.path().filename().string(), path});
    }
    CZipArchive zip;
    ASSERT_TRUE(zip.Open((kGame / "data/resource.dat").string().c_str()));
    for (const std::string& member : archive) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(zip.LoadFile(member.c_str(), bytes));
        for (const std::string& path : QuotedPaths(Narrow(std::string(bytes.begin(), bytes.end()))))
            named.push_back({member, path});
    }
    EXPECT_GT(named.size(), 100u);
    for (const auto& [who, path] : named) EXPECT_TRUE(GameFinds(path, archive)) << who << " names " << path;
}

TEST_F(DemoContent, XModelsFindTheirTexturesInTheirOwnFolder) {
    int models = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kGame)) {
        if (e.path().extension() != ".x") continue;
        ++models;
        const std::string text = ReadBytes(e.path());
        static const std::regex texture("TextureFilename \\{\\s*\"([^\"]+)\"");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), texture); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(fs::is_regular_file(e.path().parent_path() / std::string((*it)[1]))) << e.path() << " " << (*it)[1];
    }
    EXPECT_GE(models, 6);
}

// Every script parses without a message when every function of the index is registered, the
// way a scripted item loads it (with its "i_my_id").
TEST(DemoScripts, EveryScriptParsesCleanly) {
    LogCapture log;
    CScriptEngine engine;
    g_app.p_script_engine = &engine;
    CScript* global = engine.FindScript(0);
    ASSERT_NE(global, nullptr);
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    for (size_t k = 0; k < ScriptFunctionIndexSize(); ++k) {
        std::string upper = index[k].name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (global->FindFunction(upper.c_str()) >= 0) continue;
        auto* pv = new CScriptPassVars();
        for (int p = 0; p < index[k].parm_count; ++p) pv->var[p].SetType(index[k].parms[p]);
        pv->var_return.SetType(index[k].result);
        pv->i_script = -1;
        global->AddFunction(index[k].name, [](CScriptPassVars*) {}, pv);
    }
    global->AddVar("g_i_last_choice", VAR_INT);
    global->AddVar("g_st_last_string", VAR_WCHAR);
    ASSERT_TRUE(engine.OpenResourceZip((kGame / "data/resource.dat").string().c_str()));
    std::vector<std::string> scripts;
    for (const fs::path& file : GameScriptFiles())
        if (file.extension() == ".c") scripts.push_back(file.string());
    for (const char* member : {"script\\gnome.c", "script\\sign.c", "script\\neighbour.c", "script\\damage_mod.c"})
        scripts.push_back(member);
    EXPECT_GE(scripts.size(), 7u);
    // The start script first: the others read the globals it declares.
    std::stable_partition(scripts.begin(), scripts.end(),
                          [](const std::string& path) { return fs::path(path).filename() == "init.c"; });
    for (const std::string& path : scripts) {
        SCOPED_TRACE(path);
        const int slot = engine.NewScript();
        CScript* script = engine.GetScript(slot);
        ASSERT_NE(script, nullptr);
        script->AddVar("i_my_id", VAR_INT);
        EXPECT_GE(engine.LoadScript(path.c_str(), slot), 0);
        // A scripted item runs these when it starts and when it goes; a missing one is an error.
        for (const char* function : {"ONCREATE", "MAIN", "ONKILL"}) EXPECT_GE(script->FindFunction(function), 0) << function;
        for (const std::string& e : log.errors) ADD_FAILURE() << e;
        log.errors.clear();
    }
    g_app.p_script_engine = nullptr;
}

TEST(DemoParticles, EveryParticleScriptCompilesWithinTheSizeTheGameReads) {
    LogCapture log;
    int scripts = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script")) {
        if (e.path().extension() != ".pss") continue;
        ++scripts;
        const std::string text = ReadBytes(e.path());
        EXPECT_LT(text.size(), 5000u) << e.path();
        CParticleEmitter emitter;
        EXPECT_TRUE(emitter.Compile(text.c_str())) << e.path() << ": " << emitter.st_last_error;
        EXPECT_FALSE(emitter.v_sequences.empty()) << e.path();
    }
    EXPECT_EQ(scripts, 5);
}

// The mower's clippings seen from its seat (the eye 1.2 above the mower's place, looking level
// along each of eight headings through the game's view) while the mower stands cutting: every
// clipping in view is drawn at most kMostPixels high on the 600 lines of the screen, so it reads
// as a blade of cut grass, and some are seen above the panel round the meter.
TEST(DemoParticles, TheClippingsAreSmallFlecksFromTheSeat) {
    constexpr float kMostPixels = 24.0f, kEyeHeight = 1.2f;
    LogCapture log;
    CParticleEmitter emitter;
    ASSERT_TRUE(emitter.Compile(ReadBytes(kGame / "script/grass.pss").c_str())) << emitter.st_last_error;
    ASSERT_FALSE(emitter.v_sequences.empty());
    float largest = 0;
    int in_view = 0;
    for (auto& sequence : emitter.v_sequences) sequence->CreatePool(nullptr);
    for (int step = 0; step < 300; ++step) {
        for (auto& sequence : emitter.v_sequences) {
            sequence->Update(0.01f, emitter.vec_origin, platform::Vector3(), false);
            const CRecyclingArrayDyn<CParticle>& pool = *sequence->p_pool;
            for (int32_t i = 0; i < pool.i_capacity; ++i) {
                if (!pool.IsUsed(i)) continue;
                const CParticle& p = pool.At(i);
                for (int way = 0; way < 8; ++way) {
                    const float h = float(way) * platform::kPi / 4.0f;
                    const platform::Vector3 d = p.vec_pos - platform::Vector3(0, kEyeHeight, 0);
                    const float depth = d.x * std::sin(h) + d.z * std::cos(h);
                    if (depth <= 0.1f) continue;
                    const float x = (d.x * std::cos(h) - d.z * std::sin(h)) / (depth * kHalfFovTan * kAspect);
                    const float y = d.y / (depth * kHalfFovTan);
                    if (std::fabs(x) > 1 || std::fabs(y) > 1) continue;
                    if (y > kMeterTopNdc) ++in_view;
                    largest = std::max(largest, 2.0f * p.f_size / (depth * kHalfFovTan) * 300.0f);
                }
            }
        }
    }
    EXPECT_GT(in_view, 50);
    EXPECT_LE(largest, kMostPixels);
}

// The particle attribute a fading event drives, read channel by channel, with the event's value
// range; false for a kind of event whose fades this reading does not follow.
struct FadeReading {
    std::vector<float> value, low, high;
};

bool ReadFade(const CParticleEvent& event, const CParticle& p, FadeReading* out) {
    if (const auto* color = dynamic_cast<const CParticleEvent_Color*>(&event)) {
        out->value = {p.col_color.r, p.col_color.g, p.col_color.b, p.col_color.a};
        out->low = {color->col_value_min.r, color->col_value_min.g, color->col_value_min.b, color->col_value_min.a};
        out->high = {color->col_value_max.r, color->col_value_max.g, color->col_value_max.b, color->col_value_max.a};
        return true;
    }
    const auto* scalar = dynamic_cast<const CParticleEventScalar*>(&event);
    if (!scalar) return false;
    float value = 0;
    if (dynamic_cast<const CParticleEvent_Size*>(&event)) {
        value = p.f_size;
    } else if (dynamic_cast<const CParticleEvent_Alpha*>(&event)) {
        value = p.col_color.a;
    } else if (dynamic_cast<const CParticleEvent_RedColor*>(&event)) {
        value = p.col_color.r;
    } else if (dynamic_cast<const CParticleEvent_GreenColor*>(&event)) {
        value = p.col_color.g;
    } else if (dynamic_cast<const CParticleEvent_BlueColor*>(&event)) {
        value = p.col_color.b;
    } else {
        return false;
    }
    out->value = {value};
    out->low = {std::min(scalar->f_value_min, scalar->f_value_max)};
    out->high = {std::max(scalar->f_value_min, scalar->f_value_max)};
    return true;
}

// One particle of every sequence of every demo particle script, emitted and stepped by the
// sequence's own code, reaches the value of each fading event at that event's time: a fade
// with no earlier event of its kind to start from, or timed past the particle's life, leaves
// the particle short of it. Every draw is the low end of its range, so the particle lives the
// shortest life its sequence gives and fades toward the low end of each target.
TEST(DemoParticles, EveryFadeReachesItsTarget) {
    LogCapture log;
    static constexpr int32_t kLowDraw[1] = {0};
    platform::SequenceRandom low{std::begin(kLowDraw), std::end(kLowDraw)};
    platform::ScopedRandom scoped_random{&low};
    int fades = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script")) {
        if (e.path().extension() != ".pss") continue;
        CParticleEmitter emitter;
        ASSERT_TRUE(emitter.Compile(ReadBytes(e.path()).c_str())) << e.path();
        for (auto& sequence : emitter.v_sequences) {
            SCOPED_TRACE(e.path().filename().string());
            sequence->CreatePool(nullptr);
            sequence->EmitParticle(platform::Vector3());
            const CParticle* p = nullptr;
            for (int32_t i = 0; i < sequence->p_pool->i_capacity && !p; ++i)
                if (sequence->p_pool->IsUsed(i)) p = &sequence->p_pool->At(i);
            ASSERT_NE(p, nullptr);
            const auto& events = sequence->v_events;
            std::vector<bool> checked(events.size(), false);
            // The value each fade should be at, checked in the step its time comes, or in the
            // particle's last step when its time is the end of the particle's life.
            auto check = [&](size_t k, const CParticle& particle, const char* when) {
                FadeReading r;
                if (!ReadFade(*events[k], particle, &r)) {
                    ADD_FAILURE() << "a fade of a kind this test does not read, at " << events[k]->f_time;
                    return;
                }
                checked[k] = true;
                ++fades;
                for (size_t c = 0; c < r.value.size(); ++c) {
                    const float slack = 0.02f + 0.05f * std::fabs(r.high[c]);
                    EXPECT_GE(r.value[c], r.low[c] - slack) << "channel " << c << " of the fade at " << events[k]->f_time << " " << when;
                    EXPECT_LE(r.value[c], r.high[c] + slack) << "channel " << c << " of the fade at " << events[k]->f_time << " " << when;
                }
            };
            CParticle last = *p;
            for (int step = 0; step < 100000 && sequence->LiveCount() > 0; ++step) {
                last = *p;
                const uint32_t before = p->it_next_event;
                sequence->Update(0.01f, platform::Vector3(), platform::Vector3(), true);
                if (sequence->LiveCount() == 0) break;
                for (uint32_t k = before; k < p->it_next_event && k < events.size(); ++k)
                    if (events[k]->b_fade) check(k, *p, "when it comes");
            }
            // The last step alive: a fade timed at the particle's end is reached there.
            for (size_t k = 0; k < events.size(); ++k) {
                if (!events[k]->b_fade || checked[k]) continue;
                if (events[k]->f_time <= last.f_lifetime + 0.001f) {
                    check(k, last, "at the particle's end");
                } else {
                    ADD_FAILURE() << "the fade at " << events[k]->f_time << " comes after the particle's life of "
                                  << last.f_lifetime;
                }
            }
        }
    }
    EXPECT_GE(fades, 5);
}

}  // namespace
