// The readable descriptions the content tool writes from, and the demo content they hold.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/log_capture.h"
#include "world/content_text.h"
#include "world/item_manager.h"
#include "world/zone_item_file.h"
#include "world_fixture.h"

namespace {

std::string ContentFile(const std::string& name) {
    std::ifstream in(std::string(PELLOVAR_TEST_DATA) + "/../../content/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Content, TheDemoLawnLoadsWithItsMowAreaHouseAndFence) {
    LogCapture log;
    ZoneFileData zone;
    std::string error;
    ASSERT_TRUE(ParseZoneText(ContentFile("data/zones/lawn.zone.txt"), &zone, &error)) << error;
    WorldScope world;
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "lawn.zon"));
    const CSubManager& subs = *world.map.p_sub_manager;
    const int mow = subs.FindSubZone("Mow");
    ASSERT_GE(mow, 0);
    // Two patches of whole tiles: 8 + 9 tiles of 3 x 3 cells.
    EXPECT_EQ(subs.Get(mow)->cell_count, 17 * 9);
    const int house = subs.FindSubZone("House");
    const int shed = subs.FindSubZone("Shed");
    const int hedge = subs.FindSubZone("Hedge");
    const int fence = subs.FindSubZone("Fence");
    const int border = subs.FindSubZone("Border");
    ASSERT_GE(house, 0);
    ASSERT_GE(shed, 0);
    ASSERT_GE(hedge, 0);
    ASSERT_GE(fence, 0);
    ASSERT_GE(border, 0);
    const int bed = subs.FindSubZone("Bed");
    ASSERT_GE(bed, 0);
    // Mow, the house, the shed, the flower beds, the neighbour's walk, the hedge, the fence and
    // the edging.
    ASSERT_EQ(world.buildings->Count(), 8);
    EXPECT_EQ(world.Building(mow)->i_wall_cell_count, 0);
    EXPECT_EQ(world.Building(house)->i_wall_cell_count, 30);
    EXPECT_EQ(world.Building(house)->i_roof_tile_count, 72);
    EXPECT_EQ(world.Building(shed)->i_wall_cell_count, 14);
    // The hedge is leafy on top: a top over each of its wall cells.
    EXPECT_EQ(world.Building(hedge)->i_wall_cell_count, 10);
    EXPECT_EQ(world.Building(hedge)->i_roof_tile_count, 10);
    EXPECT_EQ(world.Building(fence)->i_wall_cell_count, 116);
    EXPECT_EQ(world.Building(fence)->i_roof_tile_count, 0);
    // The low edging just inside the fence, one ring of cells with a top on each.
    EXPECT_EQ(world.Building(border)->i_wall_cell_count, 108);
    EXPECT_EQ(world.Building(border)->i_roof_tile_count, 108);
    // The flower beds round the house and the shed keep the mower off both, with a top each.
    EXPECT_GT(world.Building(bed)->i_wall_cell_count, 100);
    EXPECT_EQ(world.Building(bed)->i_roof_tile_count, world.Building(bed)->i_wall_cell_count);
    EXPECT_TRUE(world.map.IsBlocked(2.5f, 20.0f));
    // The fence blocks the whole edge of the garden; the path inside it is free.
    EXPECT_TRUE(world.map.IsBlocked(0.5f, 20.0f));
    EXPECT_TRUE(world.map.IsBlocked(25.0f, 0.5f));
    EXPECT_FALSE(world.map.IsBlocked(27.5f, 8.0f));
    // The hill in the south-east.
    EXPECT_GT(world.terrain->GetHeight(35.0f, 35.0f), 1.5f);

    ItemCategory category;
    ASSERT_TRUE(ParseCategoryText(ContentFile("data/garden.ent.txt"), &category, &error)) << error;
    CItemManager store;
    const uint32_t id = store.LoadCategoryBytes(WriteCategoryFile(category), "garden.ent");
    ASSERT_EQ(id, CItemManager::NameToId("Garden"));
    EXPECT_EQ(store.FindClassIndex(id, "tree"), 1);

    std::vector<std::unique_ptr<CItem>> items;
    ASSERT_TRUE(ParseZoneItemsText(ContentFile("data/zones/lawn.obj.txt"), &items, &error)) << error;
    std::vector<const CItem*> list;
    for (const auto& item : items) list.push_back(item.get());
    std::vector<std::unique_ptr<CItem>> read;
    ASSERT_TRUE(ReadZoneItemBytes(WriteZoneItemBytes(list), &read));
    ASSERT_EQ(read.size(), items.size());
    for (const auto& item : read) EXPECT_TRUE(store.GetClass(item->i_class_id, item->i_class_index)) << item->st_name;
    EXPECT_STREQ(read.front()->st_name, "MowerStart");
    EXPECT_STREQ(read.back()->st_name, "Neighbour");
    EXPECT_TRUE(read.back()->p_person);
    EXPECT_EQ(read.back()->i_attached_count, 0);

    WeatherRecord weather;
    ASSERT_TRUE(ParseWeatherText(ContentFile("data/weather/sunny.weather.txt"), &weather, &error)) << error;
    EXPECT_FLOAT_EQ(weather.f_fog_end, 220.0f);
    EXPECT_STREQ(weather.st_sky_box[0], "texture\\sky\\sunny_top.dds");
}

TEST(Content, DescriptionErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"name x\n", "line 1: the description must start with 'zone'"},
        {"zone 2 2 5\ntiles 0 0 2 0 3\n", "line 2: the tiles lie outside the zone"},
        {"zone 2 2 5\n\n# c\ncells 0 0 1 1 wall Shed\n", "line 4: no sub-zone 'Shed' yet"},
        {"zone 2 2 5\ncells 0 0 1 1 purple\n", "line 2: unknown cell flags 'purple'"},
        {"zone 2 two 5\n", "line 1: 'two' is not a whole number"},
        {"zone -1 2 5\n", "line 1: the zone's size is out of range"},
        {"zone 1 1 5\nbogus 1\n", "line 2: unknown statement 'bogus'"},
    };
    for (const auto& c : cases) {
        ZoneFileData zone;
        std::string error;
        EXPECT_FALSE(ParseZoneText(c.text, &zone, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // The largest zone with a wall on every column, the columns of two sub-zones in turn, so
    // every wall shows both its long sides: the game would refuse it, and so does the tool.
    std::string walls = "zone 256 256 4.0 4\nsubzone A 1 0 3 1 1 1 0 0\nsubzone B 1 0 3 1 1 1 0 0\n";
    for (int i = 0; i < 1024; ++i)
        walls += "cells " + std::to_string(i) + " 0 " + std::to_string(i) + " 1023 wall " + (i % 2 ? "B" : "A") + "\n";
    ZoneFileData zone;
    std::string why;
    EXPECT_FALSE(ParseZoneText(walls, &zone, &why));
    EXPECT_EQ(why, "its buildings would draw 3147776 wall sides and roofs, more than the 2097152 a zone may have");
    std::vector<std::unique_ptr<CItem>> items;
    std::string error;
    // Named at the item that has none, not at the file's last line.
    EXPECT_FALSE(ParseZoneItemsText("item A\n  pos 1 2 3\n", &items, &error));
    EXPECT_EQ(error, "line 1: the item 'A' has no 'end'");
    EXPECT_TRUE(items.empty());
}

TEST(Content, WeatherFilesRoundTrip) {
    WeatherRecord record;
    std::string error;
    ASSERT_TRUE(ParseWeatherText("skybox a b c d e f\nambient 0.5 0.25 1\nscript script\\rain.c\n", &record, &error));
    const std::vector<uint8_t> bytes = WriteWeatherBytes(record);
    ASSERT_EQ(bytes.size(), 4u + 2132u);
    WeatherRecord read;
    ASSERT_TRUE(ReadWeatherBytes(bytes, &read));
    EXPECT_STREQ(read.st_sky_box[5], "f");
    EXPECT_FLOAT_EQ(read.v_ambient.y, 0.25f);
    EXPECT_FLOAT_EQ(read.v_light_dir.y, -1.0f);
    EXPECT_STREQ(read.st_script, "script\\rain.c");
    // A short file reads over a cleared record; a cut one is refused.
    std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + 4 + 300);
    platform::StoreI32(shorter.data(), 300);
    WeatherRecord partial;
    partial.Init();
    ASSERT_TRUE(ReadWeatherBytes(shorter, &partial));
    EXPECT_STREQ(partial.st_sky_box[0], "a");
    EXPECT_EQ(partial.v_light_dir.y, 0.0f);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    EXPECT_FALSE(ReadWeatherBytes(cut, &partial));
}

#include <unistd.h>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "support/scoped_state.h"

TEST(Content, TheDemoTexturesLoadUnderTheirReservedIds) {
    LogCapture log;
    // The game directory: the textures are painted there at build time, not kept in content/.
    const std::string content = PELLOVAR_CONTENT_DIR;
    ScopedWorkingDir in_game_dir(content);
    ASSERT_TRUE(in_game_dir.ok()) << content;
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    {
        CManager manager;
        ASSERT_TRUE(manager.LoadResourceList("data\\textures.txt"));
        for (int id : {1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 50, 207}) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(manager.Exists(id));
            CResourceTex* texture = manager.FindAs<CResourceTex>(id);
            ASSERT_TRUE(texture);
            texture->AddRef();
            texture->OnDeviceCreated();
            EXPECT_TRUE(texture->p_resource);
        }
        // The house wall's window is glass; the fence has gaps the alpha test cuts out.
        auto alpha = [&](int id, int x, int y) {
            const platform::TexturePtr& t = manager.FindAs<CResourceTex>(id)->p_resource;
            EXPECT_EQ(t->GetFormat(), platform::Format::A8R8G8B8);
            return t->LevelData(0)[size_t(y) * t->LevelPitch(0) + size_t(x) * 4 + 3];
        };
        EXPECT_EQ(alpha(10, 25, 30), 255);
        EXPECT_EQ(alpha(10, 4, 4), 255);
        EXPECT_EQ(alpha(12, 13, 30), 0);
        EXPECT_EQ(alpha(12, 4, 30), 255);
    }
    EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors[0]);
}
