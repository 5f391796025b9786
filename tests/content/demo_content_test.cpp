// The bundled demo, as the build leaves it in the game's directory: its zones and item files
// read the way the game reads them, every file any of its data names present, and every
// script parsed by the real parser against the full index of script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "particles/particle_emitter.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "script/script_var.h"
#include "scriptlib/function_index.h"
#include "shell/app_context.h"
#include "shell/zip_archive.h"
#include "support/log_capture.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/weather.h"
#include "world/weather_record.h"
#include "world/zone_item_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = PELLOVAR_CONTENT_DIR;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

// UTF-16 LE script text (with its mark) to 8-bit text; the demo's scripts are ASCII.
std::string Narrow(const std::string& utf16) {
    std::string out;
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) out.push_back(utf16[i]);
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
        for (const char* zone : {"lawn", "storm"}) {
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

TEST_F(DemoContent, EveryItemHasItsClassAndStandsOnItsZoneAboveTheGroundInAFreeCell) {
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
                EXPECT_GT(x, 0.0f);
                EXPECT_GT(z, 0.0f);
                EXPECT_LT(x, width);
                EXPECT_LT(z, depth);
                EXPECT_FALSE(zone->map.IsBlocked(x, z)) << "cell " << zone->map.WorldToCell(x) << ", "
                                                        << zone->map.WorldToCell(z);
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
        for (const auto& [c, r] : mow_tiles) {
            const ZoneTile* tile = map.GetTile(c, r);
            EXPECT_EQ(tile->base_texture, 3) << "tile " << c << ", " << r << " is not grass";
        }
        // Flood fill over the free cells from the start marker.
        const CItem* start = MowerStart(*zone);
        ASSERT_NE(start, nullptr);
        std::vector<char> seen(size_t(across * down), 0);
        std::queue<std::pair<int, int>> open;
        open.push({map.WorldToCell(start->v_pos.x), map.WorldToCell(start->v_pos.z)});
        ASSERT_FALSE(map.GetCell(open.front().first, open.front().second)->flags & kCellBlocked);
        seen[size_t(open.front().first + open.front().second * across)] = 1;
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

TEST_F(DemoContent, ZonesHaveSlopesAndBuildingsWithWallsAndRoofs) {
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone->name);
        const auto& heights = zone->map.heights;
        EXPECT_GT(*std::max_element(heights.begin(), heights.end()) - *std::min_element(heights.begin(), heights.end()),
                  1.0f);
        int roofed = 0, walled = 0;
        for (const SubZoneRecord& r : zone->map.p_sub_manager->records) {
            roofed += r.kind == 0;
            walled += r.kind == 0 || r.kind == 2;
        }
        EXPECT_GE(roofed, 1);
        EXPECT_GE(walled, 2);
    }
}

// Quoted game paths of a text: names with a folder and a file extension the game loads.
std::vector<std::string> QuotedPaths(const std::string& text) {
    static const std::regex quoted("\"([A-Za-z0-9_]+(\\\\\\\\|\\\\)[A-Za-z0-9_\\\\]+\\.(dds|wav|mid|x|md2|kdl|pss|c|zon|wth|dat))\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
        std::string path = (*it)[1];
        // Script strings write a backslash twice; particle scripts once.
        for (size_t k; (k = path.find("\\\\")) != std::string::npos;) path.erase(k, 1);
        out.push_back(path);
    }
    return out;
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
    // Scripts (on disk and in the archive) and particle scripts.
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script")) {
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
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script"))
        if (e.path().extension() == ".c") scripts.push_back(e.path().string());
    for (const char* member : {"script\\gnome.c", "script\\sign.c", "script\\neighbour.c", "script\\damage_mod.c"})
        scripts.push_back(member);
    EXPECT_GE(scripts.size(), 6u);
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

}  // namespace
