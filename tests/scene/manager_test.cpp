#include "scene/manager.h"

#include <gtest/gtest.h>

#include <string>

#include "scene/resource_tex.h"
#include "scene_fixture.h"
#include "script/script_charge.h"
#include "script/script_engine.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// A created texture: loads without any file.
int32_t CreatedTexture(CManager& manager, const char* name) {
    const int32_t id = manager.GetResource(kResTexture, name);
    if (CResourceTex* tex = manager.FindAs<CResourceTex>(id)) tex->SetCreateInfo(4, 4, 0xFF00FF00);
    return id;
}

TEST(CManager, IdsNamesWithoutCaseAndTypes) {
    SceneFixture f;
    CManager& m = *f.manager;
    EXPECT_EQ(g_app.p_manager, &m);
    EXPECT_STREQ(m.GetName(), "Resource Manager");
    EXPECT_EQ(m.i_sort_level, -3000);

    const int32_t a = m.GetResource(kResTexture, "texture\\Grass.dds");
    EXPECT_EQ(a, 10001);
    EXPECT_EQ(m.GetResource(kResTexture, "TEXTURE\\grass.DDS"), a);
    EXPECT_EQ(m.Find(a)->i_ref_count, 2);
    EXPECT_EQ(m.Find(a)->b_dynamic, 1);
    EXPECT_EQ(m.Find(a)->b_loaded, 0);  // getting does not load
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture\\GRASS.dds"), a);

    // The same name under another type is another resource.
    const int32_t sprite = m.GetResource(kResSprite, "texture\\grass.dds");
    EXPECT_EQ(sprite, 10002);
    // An empty name makes a new resource every time.
    EXPECT_EQ(m.GetResource(kResTexture, ""), 10003);
    EXPECT_EQ(m.GetResource(kResTexture, ""), 10004);

    // Types without a class use up their id number.
    for (int type : {6, 7, 10}) {
        f.log.errors.clear();
        EXPECT_EQ(m.GetResource(type, "x"), 0);
        EXPECT_TRUE(f.log.HasError("Unknown resource type."));
    }
    EXPECT_EQ(m.GetResource(kResTexture, "next"), 10008);
}

TEST(CManager, ReferenceCountsAndDeletion) {
    SceneFixture f;
    CManager& m = *f.manager;
    const int32_t id = CreatedTexture(m, "blank");
    m.AddRef(id);
    EXPECT_TRUE(m.EnsureLoaded(id));
    EXPECT_FALSE(m.EnsureLoaded(id));  // loaded already
    EXPECT_EQ(m.Release(id), 1);
    EXPECT_EQ(m.Find(id)->b_loaded, 1);
    EXPECT_EQ(m.Release(id), 0);
    EXPECT_FALSE(m.Exists(id));
    // The id is never given again.
    EXPECT_GT(m.GetResource(kResTexture, "blank"), id);

    // Unknown ids are refused with a log line.
    f.log.errors.clear();
    EXPECT_EQ(m.Release(id), 0);
    EXPECT_FALSE(f.log.errors.empty());
    f.log.errors.clear();
    m.AddRef(424242);
    EXPECT_FALSE(m.EnsureLoaded(424242));
    EXPECT_EQ(f.log.errors.size(), 2u);
}

TEST(CManager, CountNeverGoesNegative) {
    SceneFixture f;
    CManager& m = *f.manager;
    m.Reserve(12, kResTexture, 1, "texture\\a.dds");
    f.log.errors.clear();
    EXPECT_EQ(m.Release(12), 0);
    EXPECT_FALSE(f.log.errors.empty());
    ASSERT_TRUE(m.Exists(12));
    EXPECT_EQ(m.Find(12)->i_ref_count, 0);
    EXPECT_EQ(m.Find(12)->Release(), 0);
    EXPECT_EQ(m.Find(12)->i_ref_count, 0);
}

TEST(CManager, FindAsChecksTheClass) {
    SceneFixture f;
    CManager& m = *f.manager;
    const int32_t sprite = m.GetResource(kResSprite, "s");
    f.log.errors.clear();
    EXPECT_EQ(m.FindAs<CResourceTex>(sprite), nullptr);
    EXPECT_FALSE(f.log.errors.empty());
    EXPECT_EQ(m.FindAs<CResourceTex>(0), nullptr);
}

TEST(CManager, ReserveAndDisplacement) {
    SceneFixture f;
    CManager& m = *f.manager;
    m.Reserve(12, kResTexture, 1, "texture\\first.dds");
    CResource* first = m.Find(12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->i_ref_count, 0);
    EXPECT_EQ(first->b_dynamic, 0);
    EXPECT_EQ(first->i_param, 1);
    // A holder caches the object; the displacement must leave it valid.
    m.AddRef(12);
    m.Reserve(12, kResTexture, 1, "texture\\second.dds");
    EXPECT_TRUE(f.log.HasError("Resource texture\\second.dds is overwriting resource texture\\first.dds!"));
    EXPECT_STREQ(m.Find(12)->GetName(), "texture\\second.dds");
    EXPECT_STREQ(first->GetName(), "texture\\first.dds");
    EXPECT_EQ(first->i_ref_count, 1);

    // Reserved ids lie from 1 to 10000.
    for (int id : {0, -3, 10001, 20000}) {
        f.log.errors.clear();
        m.Reserve(id, kResTexture, 1, "x.dds");
        EXPECT_FALSE(m.Exists(id));
        EXPECT_EQ(f.log.errors.size(), 1u) << id;
    }
    m.Reserve(30, 6, 1, "cal");
    EXPECT_FALSE(m.Exists(30));
    // Later dynamic ids are not disturbed by reserved ones.
    EXPECT_EQ(m.GetResource(kResTexture, "texture\\first.dds"), 10001);
}

TEST(CManager, UnloadReservedLeavesDynamicTextures) {
    SceneFixture f;
    CManager& m = *f.manager;
    m.Reserve(5, kResTexture, 1, "reserved");
    m.FindAs<CResourceTex>(5)->SetCreateInfo(2, 2, 0);
    m.AddRef(5);
    m.AddRef(5);
    m.EnsureLoaded(5);
    const int32_t dynamic = CreatedTexture(m, "dynamic");
    m.EnsureLoaded(dynamic);
    ASSERT_EQ(m.Find(5)->b_loaded, 1);
    m.UnloadReservedOfType(kResTexture);
    EXPECT_TRUE(m.Exists(5));
    EXPECT_EQ(m.Find(5)->i_ref_count, 0);
    EXPECT_EQ(m.Find(5)->b_loaded, 0);
    EXPECT_EQ(m.Find(dynamic)->b_loaded, 1);
    EXPECT_EQ(m.Find(dynamic)->i_ref_count, 1);
}

TEST(CManager, DeviceEventsReachOnlyReferencedResources) {
    SceneFixture f;
    CManager& m = *f.manager;
    m.Reserve(3, kResTexture, 1, "unheld");
    m.FindAs<CResourceTex>(3)->SetCreateInfo(2, 2, 0);
    const int32_t held = CreatedTexture(m, "held");
    m.OnDeviceCreated();
    EXPECT_EQ(m.Find(3)->b_loaded, 0);
    EXPECT_EQ(m.Find(held)->b_loaded, 1);
    m.OnDeviceLost();
    EXPECT_EQ(m.Find(held)->b_loaded, 0);
    m.OnDeviceRestored();
    EXPECT_EQ(m.Find(held)->b_loaded, 1);
}

TEST(CManager, KeptResourceOutlivesItsLastReferenceButNotTheDevice) {
    SceneFixture f;
    CManager& m = *f.manager;
    const int32_t id = CreatedTexture(m, "kept");
    m.Find(id)->b_keep_loaded = 1;
    m.EnsureLoaded(id);
    EXPECT_FALSE(m.DropUnreferenced(id)) << "still referenced";
    EXPECT_EQ(m.Release(id), 0);
    ASSERT_NE(m.Find(id), nullptr);
    EXPECT_EQ(m.Find(id)->b_loaded, 1);
    EXPECT_EQ(m.GetResource(kResTexture, "kept"), id) << "found again as it was";
    EXPECT_FALSE(m.EnsureLoaded(id)) << "already loaded";
    EXPECT_EQ(m.Release(id), 0);
    // The device takes it with it; unreferenced, it loads again only when asked for.
    m.OnDeviceLost();
    m.OnDeviceRestored();
    EXPECT_EQ(m.Find(id)->b_loaded, 0);
    EXPECT_EQ(m.GetResource(kResTexture, "kept"), id);
    EXPECT_TRUE(m.EnsureLoaded(id));
    EXPECT_EQ(m.Find(id)->b_loaded, 1);
    EXPECT_EQ(m.Release(id), 0);
    EXPECT_TRUE(m.DropUnreferenced(id));
    EXPECT_EQ(m.Find(id), nullptr);
    const int32_t plain = CreatedTexture(m, "plain");
    EXPECT_FALSE(m.DropUnreferenced(plain)) << "not kept";
    EXPECT_FALSE(m.DropUnreferenced(id)) << "gone";
    EXPECT_TRUE(f.log.errors.empty());
}

TEST(CManager, SpareTexturesByExactShapeUntilTheDeviceGoes) {
    SceneFixture f;
    CManager& m = *f.manager;
    using platform::Format;
    auto make = [&](uint32_t w, uint32_t h, uint32_t levels) {
        platform::TexturePtr t;
        EXPECT_EQ(f.device.CreateTexture(w, h, levels, platform::Usage::RenderTarget, Format::A8R8G8B8,
                                         platform::Pool::Default, &t),
                  platform::Result::Ok);
        return t;
    };
    const platform::TexturePtr page = make(512, 256, 1);
    m.KeepSpareTexture(page);
    struct Case { uint32_t w, h, levels; Format format; };
    for (const Case& c : {Case{256, 512, 1, Format::A8R8G8B8}, Case{512, 256, 0, Format::A8R8G8B8},
                          Case{512, 256, 1, Format::X8R8G8B8}})
        EXPECT_EQ(m.TakeSpareTexture(c.w, c.h, c.levels, c.format), nullptr) << c.w << "x" << c.h << " " << c.levels;
    EXPECT_EQ(m.TakeSpareTexture(512, 256, 1, Format::A8R8G8B8), page);
    EXPECT_EQ(m.TakeSpareTexture(512, 256, 1, Format::A8R8G8B8), nullptr) << "taken once";
    // A spare's lower levels would keep what they showed: only single levels are kept.
    m.KeepSpareTexture(make(8, 8, 0));
    EXPECT_EQ(m.SpareTextureCount(), 0u);

    for (size_t i = 0; i < CManager::kMaxSpareTextures + 2; ++i) m.KeepSpareTexture(make(4, 4, 1));
    EXPECT_EQ(m.SpareTextureCount(), CManager::kMaxSpareTextures);
    m.OnDeviceLost();
    EXPECT_EQ(m.SpareTextureCount(), 0u);
    m.KeepSpareTexture(make(4, 4, 1));
    m.OnDeviceDestroyed();
    EXPECT_EQ(m.SpareTextureCount(), 0u);
}

TEST(CManager, ListResources) {
    SceneFixture f;
    CManager& m = *f.manager;
    m.Reserve(7, kResTexture, 1, "texture\\a.dds");
    const int32_t held = CreatedTexture(m, "blank");
    m.AddRef(held);
    m.EnsureLoaded(held);
    m.GetResource(kResSprite, "s");
    f.log.messages.clear();
    m.ListResources();
    ASSERT_EQ(f.log.messages.size(), 4u);
    EXPECT_EQ(f.log.messages[0], "Listing resources...");
    EXPECT_EQ(f.log.messages[1], "7 (texture) - Name: texture\\a.dds ");
    EXPECT_EQ(f.log.messages[2], "10001 (texture) - Name: blank (loaded) (2 refs)");
    EXPECT_EQ(f.log.messages[3], "10002 (Sprite) - Name: s ");
}

TEST(CManager, ResourceListAnsiAndUtf16) {
    struct Case { const char* name; bool utf16; };
    for (const Case& c : {Case{"ansi", false}, Case{"utf16", true}}) {
        SceneFixture f;
        const std::string text =
            "set_texture|12|texture\\grass.dds\r\n"
            "SET_TEXTURE|13|texture\\ignored.dds\r\n"
            "# comment line\r\n"
            "set_texture|0|texture\\zero.dds\r\n"
            "set_texture|10001|texture\\too_high.dds\r\n"
            "set_texture|abc|texture\\not_a_number.dds\r\n"
            "set_texture|-4|texture\\negative.dds\r\n"
            "set_texture|99999999999|texture\\huge.dds\r\n"
            "set_texture|207|transparent.dds\r\n"
            "set_texture\r\n";
        std::string bytes;
        if (c.utf16) {
            bytes = "\xFF\xFE";
            for (char ch : text) bytes += ch, bytes += '\0';
        } else {
            bytes = text;
        }
        f.log.dir().Write("textures.txt", bytes);
        f.log.errors.clear();
        ASSERT_TRUE(f.manager->LoadResourceList(f.log.dir().File("textures.txt").c_str())) << c.name;
        CManager& m = *f.manager;
        ASSERT_TRUE(m.Exists(12)) << c.name;
        EXPECT_STREQ(m.Find(12)->GetName(), "texture\\grass.dds");
        EXPECT_EQ(m.Find(12)->i_ref_count, 0);
        EXPECT_EQ(m.Find(12)->i_type, kResTexture);
        EXPECT_STREQ(m.Find(207)->GetName(), "transparent.dds");
        EXPECT_FALSE(m.Exists(13));
        EXPECT_FALSE(m.Exists(0));
        EXPECT_FALSE(m.Exists(10001));
        EXPECT_EQ(m.m_resources.size(), 2u) << c.name;
        // zero, too high, not a number, negative, huge and the empty entry are each refused.
        EXPECT_EQ(f.log.errors.size(), 6u) << c.name;
    }
}

TEST(CManager, MissingResourceList) {
    SceneFixture f;
    EXPECT_FALSE(f.manager->LoadResourceList("no\\such\\textures.txt"));
    EXPECT_TRUE(f.log.HasMessage("no\\such\\textures.txt missing from mod dir, using base dir instead."));
    ASSERT_EQ(f.log.errors.size(), 1u);
    EXPECT_NE(f.log.errors[0].find("Couldn't open resource list "), std::string::npos);
}

// A game directory holding texture\big.dds, made the working directory for the test.
struct OneFileFixture {
    OneFileFixture() { dir.Write("texture/big.dds", MakeSolidDds(4, 4, 0xFF00FF00)); }
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
    SceneFixture f;
};

TEST(CManager, OneFileIsOneResourceWhateverItsSpelling) {
    OneFileFixture o;
    ASSERT_TRUE(o.cwd.ok());
    CManager& m = *o.f.manager;
    const int32_t id = m.GetResource(kResTexture, "texture\\big.dds");
    const char* spellings[] = {"texture\\.\\big.dds", "texture\\.\\.\\big.dds", "texture/./big.dds",
                               "TEXTURE\\BIG.DDS", "texture\\..\\texture\\big.dds", "texture//big.dds",
                               "./texture/big.dds"};
    for (const char* spelling : spellings) {
        EXPECT_EQ(m.FindByTypeAndName(kResTexture, spelling), id) << spelling;
        EXPECT_EQ(m.GetResource(kResTexture, spelling), id) << spelling;
    }
    EXPECT_EQ(m.Find(id)->i_ref_count, 1 + int(std::size(spellings)));
    EXPECT_EQ(m.m_resources.size(), 1u);
    // Another type of the same file is another resource, found by its own spellings.
    const int32_t sprite = m.GetResource(kResSprite, "texture/./big.dds");
    EXPECT_NE(sprite, id);
    EXPECT_EQ(m.FindByTypeAndName(kResSprite, "TEXTURE\\big.dds"), sprite);
    // A name that opens no file is found only as written (without case).
    const int32_t made = m.GetResource(kResTexture, "texture\\made.dds");
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "TEXTURE\\MADE.DDS"), made);
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture\\.\\made.dds"), 0);

    // Gone with its last reference: no spelling finds it, and the next is a new resource.
    for (int n = 0; n <= int(std::size(spellings)); ++n) m.Release(id);
    ASSERT_FALSE(m.Exists(id));
    for (const char* spelling : spellings) EXPECT_EQ(m.FindByTypeAndName(kResTexture, spelling), 0) << spelling;
    EXPECT_GT(m.GetResource(kResTexture, "texture/./big.dds"), made);
}

// Names are cut where a resource keeps them: two names alike up to there are one resource.
TEST(CManager, ALongNameIsOneResource) {
    SceneFixture f;
    CManager& m = *f.manager;
    const std::string name = "texture\\" + std::string(300, 'a') + ".dds";
    const int32_t id = m.GetResource(kResTexture, name.c_str());
    EXPECT_EQ(m.GetResource(kResTexture, name.c_str()), id);
    EXPECT_EQ(m.GetResource(kResTexture, (name + "x").c_str()), id);
    EXPECT_EQ(m.m_resources.size(), 1u);
}

// The reserved ids of the resource list are found by any spelling of their file; a resource
// displaced from its id is no longer found under its names.
TEST(CManager, AReservedIdIsFoundByItsFile) {
    OneFileFixture o;
    CManager& m = *o.f.manager;
    o.dir.Write("texture/other.dds", MakeSolidDds(4, 4, 0xFF0000FF));
    m.Reserve(12, kResTexture, 1, "texture\\big.dds");
    EXPECT_EQ(m.GetResource(kResTexture, "texture/./BIG.dds"), 12);
    EXPECT_EQ(m.Find(12)->i_ref_count, 1);
    // Two reserved names of one file keep their ids; another spelling finds the lower.
    m.Reserve(14, kResTexture, 1, "texture\\.\\big.dds");
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture\\.\\big.dds"), 14);
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture//big.dds"), 12);

    m.Reserve(12, kResTexture, 1, "texture\\other.dds");
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture\\big.dds"), 14);
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture\\.\\other.dds"), 12);
    m.Reserve(14, kResTexture, 1, "texture\\other.dds");
    EXPECT_EQ(m.FindByTypeAndName(kResTexture, "texture/big.dds"), 0);
}

// Following a new spelling to its file is work done for the script that named it, with the
// directories it read (and their entries) when its case is not the file's; a name found as
// written costs nothing more.
TEST(CManager, FindingTheFileOfANewNameIsCharged) {
    OneFileFixture o;
    CManager& m = *o.f.manager;
    CScriptEngine* const outer = g_script_engine_self;
    std::vector<int64_t> charged;
    {
        CScriptEngine engine;
        auto charge_of = [&](const char* name) {
            const int64_t before = engine.account.i_work_done;
            m.GetResource(kResTexture, name);
            charged.push_back(engine.account.i_work_done - before);
        };
        charge_of("texture\\big.dds");
        charge_of("texture\\big.dds");
        charge_of("texture/./big.dds");
        charge_of("TEXTURE\\BIG.DDS");
        charge_of("TEXTURE/./BIG.DDS");  // "texture" read in the game directory, "big.dds" in it
    }
    g_script_engine_self = outer;
    const int64_t other_case = kScriptOpsPerFileIdentified + 2 * kScriptOpsPerDirectoryRead + 2 * kScriptOpsPerEntryRead;
    EXPECT_EQ(charged, (std::vector<int64_t>{kScriptOpsPerFileIdentified, 0, kScriptOpsPerFileIdentified, 0, other_case}));
}

TEST(CManager, DestructionClearsTheContext) {
    SceneFixture f;
    CreatedTexture(*f.manager, "a");
    f.manager.reset();
    EXPECT_EQ(g_app.p_manager, nullptr);
}

}  // namespace
