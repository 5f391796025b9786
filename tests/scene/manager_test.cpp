#include "scene/manager.h"

#include <gtest/gtest.h>

#include <string>

#include "scene/resource_tex.h"
#include "scene_fixture.h"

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

TEST(CManager, DestructionClearsTheContext) {
    SceneFixture f;
    CreatedTexture(*f.manager, "a");
    f.manager.reset();
    EXPECT_EQ(g_app.p_manager, nullptr);
}

}  // namespace
