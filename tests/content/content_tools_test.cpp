// The data tools as a mod maker runs them by hand: from the folder that holds the sources, with
// paths relative to it, writing what they were asked to and nothing else, and saying what failed
// when they cannot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string err;  // what the tool wrote on stderr
};

// Runs "tool ARGS" with DIR as its working directory.
ToolRun RunIn(const TempDir& dir, const std::string& tool, const std::string& args) {
    const std::string command = "cd '" + dir.path() + "' && '" + tool + "' " + args + " 2>.stderr";
    ToolRun run;
    run.status = std::system(command.c_str());
    run.err = dir.Read(".stderr");
    fs::remove(dir.File(".stderr"));
    return run;
}

// Every file under the directory, by its path relative to it.
std::set<std::string> FilesUnder(const std::string& dir) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

const char kZone[] =
    "zone 4 4 5.0 3\n"
    "name A_Small_Lawn\n"
    "tiles 0 0 3 3 3\n"
    "subzone Mow 3 0 0 0 1 1 0 0\n"
    "cells 3 3 8 8 free Mow\n";

TEST(ZoneTool, ReadsAndWritesWhereItIsRun) {
    TempDir dir;
    dir.Write("yard.zone.txt", kZone);
    dir.Write("yard.obj.txt", "item MowerStart\n  category Garden 5\n  pos 10 0 10\n  static 1\nend\n");
    dir.Write("night.weather.txt", "fog_colour 0.05 0.06 0.1\nfog 30 140\n");
    fs::create_directories(dir.File("out"));
    const struct {
        const char* args;
        const char* output;
    } cases[] = {
        {"zone yard.zone.txt out/yard.zon", "out/yard.zon"},
        {"items yard.obj.txt out/yard.obj", "out/yard.obj"},
        {"weather night.weather.txt night.wth", "night.wth"},
        {"fields yard.zone.txt out/yard_fields.x", "out/yard_fields.x"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunIn(dir, PELLOVAR_ZONETOOL, c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_GT(dir.Read(c.output).size(), 0u) << c.args;
    }
    // Nothing landed beside the tool.
    EXPECT_FALSE(fs::exists(fs::path(PELLOVAR_ZONETOOL).parent_path() / "night.wth"));
    const ToolRun missing = RunIn(dir, PELLOVAR_ZONETOOL, "zone lawn.zone.txt x.zon");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.err, "zonetool: can't read lawn.zone.txt\n");
}

// Every reference a description makes is looked up as the game would look it up, and the
// first one the game would not find fails the tool at its line: an item category and class of
// the game's data (Garden has classes 0 to 12), a texture id of data\textures.txt, a sub-zone's
// kind, a file a weather names (found in the folder the tool runs in, a mod's own, or in the
// game's directory) and values out of their range. The last value taken passes; the first
// refused fails.
TEST(ZoneTool, RejectsEachBadReferenceAtItsLine) {
    const struct {
        const char* kind;
        const char* text;
        const char* error;  // empty: accepted
    } cases[] = {
        {"items", "item MowerStart\n  category Gardn 5\nend\n",
         "line 2: no item category 'Gardn' in the game's data (it has Garden)"},
        {"items", "item Gnome\n  category Garden 12\nend\n", ""},
        {"items", "item Gnome\n  pos 1 0 1\n  category Garden 13\nend\n",
         "line 3: category Garden has classes 0 to 12, not 13"},
        {"items", "item Gnome\n  category Garden -1\nend\n", "line 2: category Garden has classes 0 to 12, not -1"},
        {"items", "item Old_Yew\n  category Garden 1\n  pos 1 0 1\nitem Gnome\n  category Garden 0\nend\n",
         "line 1: the item 'Old_Yew' has no 'end'"},
        {"zone", "zone 2 2 5.0 3\ntiles 0 0 1 1 3 16\n", ""},
        {"zone", "zone 2 2 5.0 3\n\ntiles 0 0 1 1 9\n", "line 3: tile texture 9 is not in data\\textures.txt"},
        {"zone", "zone 2 2 5.0 3\ntiles 0 0 1 1 3 17\n", "line 2: overlay texture 17 is not in data\\textures.txt"},
        {"zone", "zone 2 2 5.0 3\ncellinfo 0 0 1 1 12 12 12 99 2\n", "line 2: wall texture 99 is not in data\\textures.txt"},
        {"zone", "zone 2 2 5.0 3\ncellinfo 0 0 1 1 10 10 10 10 9\n", "line 2: roof texture 9 is not in data\\textures.txt"},
        {"zone", "zone 2 2 5.0 3\nsubzone Yard 3 0 0 0 1 1 0 0\n", ""},
        // The roofs and tops the buildings draw, from the cellinfo that gives their cells last.
        {"zone", "zone 4 4 5.0 3\nsubzone Shed 0 0 2.5 1 1 1 0.2 0.2\ncells 3 3 5 5 blocked+wall Shed\n"
                 "cellinfo 3 3 5 5 10 10 10 10 11\ncellinfo 0 0 11 11 12 12 12 12 2\n",
         "line 5: roof texture 2 is not in data\\textures.txt (9 cells of sub-zone Shed (kind 0, a roof on each of its "
         "cells) take it from this line)"},
        {"zone", "zone 4 4 5.0 3\nsubzone Shed 0 0 2.5 1 1 1 0.2 0.2\ncells 3 3 5 5 blocked+wall Shed\n"
                 "cellinfo 0 0 11 11 12 12 12 12 2\ncellinfo 3 3 5 5 10 10 10 10 11\n",
         ""},
        {"zone", "zone 4 4 5.0 3\nsubzone Hedge 1 2 1.2 1 1 1 0.2 0.2\noutline 0 0 5 5 blocked+wall Hedge\n"
                 "cells 2 2 3 3 free Hedge\n",
         "line 2: roof texture 2 is not in data\\textures.txt (20 cells of sub-zone Hedge (kind 1, a top on each of its "
         "wall cells) have no cellinfo, and a cell without one has roof texture 2)"},
        {"zone", "zone 4 4 5.0 3\nsubzone Fence 2 2 1.2 1 1 1 0 0\noutline 0 0 11 11 blocked+wall Fence\n"
                 "cellinfo 0 0 11 11 12 12 12 12 2\n",
         ""},
        // The "Mow" area in whole tiles, which the mower mows and counts.
        {"zone", "zone 4 4 5.0 3\nsubzone Mow 3 0 0 0 1 1 0 0\ncells 3 3 11 8 free Mow\n", ""},
        {"zone", "zone 4 4 5.0 3\nsubzone Mow 3 0 0 0 1 1 0 0\ncells 3 3 10 8 free Mow\n",
         "line 3: sub-zone Mow has 6 of the 9 cells of tile 3, 1 (cells 9 to 11 across, 3 to 5 down): the mower mows "
         "a tile whole and counts all its cells, so the meter would count 54 squares where the sub-zone has 48"},
        {"zone", "zone 4 4 5.0 3\nsubzone Mow 3 0 0 0 1 1 0 0\ncells 3 3 11 8 free Mow\ncells 4 4 4 4 blocked\n",
         "line 4: sub-zone Mow has 8 of the 9 cells of tile 1, 1"},
        {"zone", "zone 2 2 5.0 3\nsubzone Yard 4 0 0 0 1 1 0 0\n",
         "line 2: unknown sub-zone kind 4: 0 walls and a roof, 1 walls with a flat top, 2 walls only, 3 an area only"},
        {"weather", "skybox sky.dds sky.dds sky.dds sky.dds sky.dds sky.dds\nlight_diffuse 1 1 1\n", ""},
        {"weather", "skybox sky.dds sky.dds sky.dds sky.dds sky.dds texture\\sky\\nowhere.dds\n",
         "line 1: no sky box face texture\\sky\\nowhere.dds here or in the game's directory "},
        {"weather", "skybox texture\\sky\\night_top.dds sky.dds sky.dds sky.dds sky.dds sky.dds\n"
                    "dome texture\\skydome\\nowhere.dds\n",
         "line 2: no dome texture texture\\skydome\\nowhere.dds here or in the game's directory "},
        {"weather", "fog 30 140\nlight_diffuse 1 1.01 1\n", "line 2: '1.01' is out of range: light_diffuse takes 0 to 1"},
        {"weather", "ambient -0.1 0 0\n", "line 1: '-0.1' is out of range: ambient takes 0 to 1"},
        {"weather", "fog 50 0\n", ""},
        {"weather", "fog 50 50\n", "line 1: the haze must start at 0 or beyond and end after its start"},
        {"weather", "skybox_size 0\n", "line 1: the sky box's size must be above 0"},
        // The weather's script: a file of the game, or one of its script archive.
        {"weather", "script script\\storm.c\n", ""},
        {"weather", "script script\\gnome.c\n", ""},
        {"weather", "fog 30 140\nscript script\\strom.c\n",
         "line 2: no weather script script\\strom.c here or in the game's directory "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("sky.dds", "DDS ");
        dir.Write("in.txt", c.text);
        const ToolRun run = RunIn(dir, PELLOVAR_ZONETOOL, std::string(c.kind) + " in.txt out.bin");
        if (!*c.error) {
            EXPECT_EQ(run.status, 0) << c.text << run.err;
            EXPECT_TRUE(fs::exists(dir.File("out.bin"))) << c.text;
            continue;
        }
        EXPECT_NE(run.status, 0) << c.text;
        EXPECT_EQ(run.err.rfind(std::string("in.txt:") + c.error, 0), 0u) << c.text << "\n" << run.err;
        EXPECT_FALSE(fs::exists(dir.File("out.bin"))) << c.text;
    }
}

const char kMoon[] =
    "texture mod/lab/texture/moon 8 8 argb\n"
    "  fill #00000000\n"
    "  glow 4 4 3 3 #fff8d0ff\n"
    "end\n";

TEST(TextureTool, WritesOnlyTheTexturesItIsAskedFor) {
    TempDir dir;
    dir.Write("moon.textures.txt", kMoon);
    fs::create_directories(dir.File("game"));
    const ToolRun run = RunIn(dir, PELLOVAR_TEXGEN, "moon.textures.txt game");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FilesUnder(dir.File("game")), (std::set<std::string>{"mod/lab/texture/moon.dds"}));

    // The build asks for its record that the textures are painted.
    const ToolRun stamped = RunIn(dir, PELLOVAR_TEXGEN, "--stamp game/painted moon.textures.txt game");
    EXPECT_EQ(stamped.status, 0) << stamped.err;
    EXPECT_EQ(dir.Read("game/painted"), "1\n");
}

TEST(TextureTool, SaysWhatItCouldNotWrite) {
    TempDir dir;
    dir.Write("moon.textures.txt", kMoon);
    // A file where the texture's folder should be.
    dir.Write("game/mod/lab", "in the way");
    const ToolRun run = RunIn(dir, PELLOVAR_TEXGEN, "moon.textures.txt game");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, "pellovar_texgen: cannot write game/mod/lab/texture/moon.dds\n");

    dir.Write("game2/texture", "in the way of the stamp");
    const ToolRun stamp = RunIn(dir, PELLOVAR_TEXGEN, "--stamp game2/texture/.painted moon.textures.txt game2");
    EXPECT_NE(stamp.status, 0);
    EXPECT_EQ(stamp.err, "pellovar_texgen: cannot write game2/texture/.painted\n");
}

}  // namespace
