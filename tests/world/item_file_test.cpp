// Item records, category files and the zone's item file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/byte_io.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/item_manager.h"
#include "world/zone_item_file.h"
#include "support/scoped_state.h"

using platform::ByteReader;
using platform::ByteWriter;
using platform::StoreI32;

namespace {

// Builds a bare item with class id 1234, class index 1, position (x, 2, 3), scale 2 and heading
// 0.5. Only x differs between callers, which keeps the items told apart. The item has no person
// block and nothing attached.
std::unique_ptr<CItem> MakeItem(const char* name, float x) {
    auto item = std::make_unique<CItem>();
    item->SetName(name);
    item->i_class_id = 1234;
    item->i_class_index = 1;
    item->v_pos = {x, 2, 3};
    item->v_scale = {2, 2, 2};
    item->f_heading = 0.5f;
    return item;
}

// A person with a hat and a bag; the bag holds a coin, and the hat has its own person block.
std::unique_ptr<CItem> ItemTree() {
    // Only the root and the hat get person blocks, which gives the two 20-byte blocks counted in
    // the first test. The coin goes onto the bag before the bag is moved into the root. Attaching
    // the hat first puts it at index 0 and the bag at index 1.
    auto root = MakeItem("Person", 1);
    root->p_person = std::make_unique<CPersonData>();
    root->p_person->value = 42;
    auto hat = MakeItem("Hat", 2);
    hat->p_person = std::make_unique<CPersonData>();
    auto bag = MakeItem("Bag", 3);
    bag->b_static = 1;
    bag->Attach(MakeItem("Coin", 4));
    root->Attach(std::move(hat));
    root->Attach(std::move(bag));
    return root;
}

// A failed write fails the calling test through EXPECT_TRUE, but the function still returns
// whatever bytes were written.
std::vector<uint8_t> Written(const CItem& item) {
    ByteWriter out;
    EXPECT_TRUE(item.Write(out));
    return out.bytes;
}

// The category's class id is the weighted hash of its name, which later tests compare with
// NameToId. Each class's index is its position in the classes vector.
ItemCategory TwoClassCategory(const char* name) {
    ItemCategory category;
    CopyText(category.st_name, sizeof category.st_name, name);
    category.i_class_id = uint32_t(HashStringWeighted(name));
    for (const char* class_name : {"Gnome", "Rose Bush"}) {
        auto item_class = std::make_unique<CItemClass>();
        item_class->i_index = int32_t(category.classes.size());
        CopyText(item_class->st_name, sizeof item_class->st_name, class_name);
        CopyText(item_class->st_script, sizeof item_class->st_script, "script\\grow.c");
        item_class->i_billboard = kBillboardUpright;
        // Calling SetName on p_base_item here relies on a new CItemClass already holding a base
        // item.
        item_class->p_base_item->SetName(class_name);
        category.classes.push_back(std::move(item_class));
    }
    // Rose Bush's base item becomes the whole tree, so it is named "Person". The 1234 and 1 that
    // MakeItem set are overwritten by the loop below.
    category.classes[1]->p_base_item = ItemTree();
    // As the store keeps them: every base item names its class.
    for (const auto& item_class : category.classes) {
        item_class->p_base_item->i_class_id = category.i_class_id;
        item_class->p_base_item->i_class_index = item_class->i_index;
    }
    return category;
}

}  // namespace

TEST(ItemFile, TreeReadsClonesAndWritesBackTheSameBytes) {
    LogCapture log;
    const std::vector<uint8_t> bytes = Written(*ItemTree());
    // Four items of 4 + 96, two person blocks of 4 + 16.
    ASSERT_EQ(bytes.size(), 4 * 100u + 2 * 20u);
    // These offsets are measured from the start of the root's 96-byte record, past its 4-byte size
    // field.
    EXPECT_EQ(platform::LoadU32(bytes.data() + 4 + 80), 1u);  // the person flag is 1
    EXPECT_EQ(platform::LoadU32(bytes.data() + 4 + 84), 0u);  // the list pointer is 0

    CItem read;
    ByteReader in(bytes);
    // The budget is sized from the input's length, so what the read may allocate is tied to the
    // bytes it was given.
    ItemMemoryBudget budget(bytes.size());
    ASSERT_TRUE(read.Read(in, budget));
    // AtEnd shows that the read consumed all 440 bytes, leaving none behind and reading none
    // beyond.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_STREQ(read.st_name, "Person");
    ASSERT_TRUE(read.p_person);
    EXPECT_EQ(read.p_person->value, 42);
    ASSERT_EQ(read.i_attached_count, 2);
    EXPECT_STREQ(read.p_list_attached[0]->st_name, "Hat");
    EXPECT_TRUE(read.p_list_attached[0]->p_person);
    // Index 1 is the bag, so this checks that an attachment two levels down survives the read.
    EXPECT_STREQ(read.p_list_attached[1]->p_list_attached[0]->st_name, "Coin");
    EXPECT_EQ(Written(read), bytes);

    std::unique_ptr<CItem> copy;
    ASSERT_TRUE(read.Clone(&copy));
    ASSERT_EQ(copy->i_attached_count, 2);
    // Distinct pointers for the attached item and the person block show that Clone copies deeply
    // rather than sharing children.
    EXPECT_NE(copy->p_list_attached[0].get(), read.p_list_attached[0].get());
    EXPECT_NE(copy->p_person.get(), read.p_person.get());
    EXPECT_EQ(Written(*copy), bytes);
    // The writes above log a message naming the attached bag.
    EXPECT_TRUE(log.HasMessage("Saving attached thing Bag."));
}

TEST(ItemFile, OtherRecordSizes) {
    LogCapture log;
    CItem source;
    source.SetName("Long");
    source.v_pos = {5, 6, 7};
    uint8_t record[CItem::kSize];
    source.Encode(record);
    // Longer: the record and eight bytes more, passed over.
    ByteWriter longer;
    // The size field says 104, eight more than the 96-byte record. The reader must take the first
    // 96 bytes and step over the remaining eight.
    longer.I32(104);
    longer.WriteRecord(record, sizeof record, 104, 0xEE);
    // This marker after the padded record shows that the reader skipped exactly the extra eight
    // bytes: a read of 77 proves the stream landed on it.
    longer.I32(77);
    CItem read;
    ByteReader in(longer.bytes);
    ItemMemoryBudget budget(longer.bytes.size());
    ASSERT_TRUE(read.Read(in, budget));
    EXPECT_STREQ(read.st_name, "Long");
    EXPECT_EQ(read.v_pos.z, 7.0f);
    int32_t next = 0;
    ASSERT_TRUE(in.I32(&next));
    EXPECT_EQ(next, 77);
    // Shorter: up to the position; the scale keeps its default.
    source.v_scale = {9, 9, 9};
    source.Encode(record);
    ByteWriter shorter;
    shorter.I32(64);
    shorter.WriteRecord(record, sizeof record, 64);
    CItem short_read;
    ByteReader short_in(shorter.bytes);
    // This reuses the budget that was sized from the longer buffer.
    ASSERT_TRUE(short_read.Read(short_in, budget));
    EXPECT_EQ(short_read.v_pos.y, 6.0f);
    EXPECT_EQ(short_read.v_scale.x, 1.0f);
    // The attached count sits at record offset 88, past the 64 stored bytes. It therefore stays 0
    // and no children are read.
    EXPECT_EQ(short_read.i_attached_count, 0);
}

TEST(ItemFile, CorruptItemsAreRefused) {
    const std::vector<uint8_t> good = Written(*ItemTree());
    // Offsets follow the layout the first test measured. The root's size field is at 0 and its
    // record spans 4 to 100. The root's person block size is at 100, directly after its record.
    // The attached count is at record offset 88, that is, byte 92.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } cases[] = {
        {"nothing", [](auto& f) { f.clear(); }},
        {"record cut", [](auto& f) { f.resize(50); }},
        {"negative record size", [](auto& f) { StoreI32(f.data(), -96); }},
        {"record size past the file", [](auto& f) { StoreI32(f.data(), 1 << 30); }},
        {"person block cut", [](auto& f) { f.resize(100 + 10); }},
        {"negative person size", [](auto& f) { StoreI32(f.data() + 100, -16); }},
        {"attached item cut", [](auto& f) { f.resize(f.size() - 30); }},
        {"negative attached count", [](auto& f) { StoreI32(f.data() + 4 + 88, -2); }},
        {"attached count past the file", [](auto& f) { StoreI32(f.data() + 4 + 88, 1000); }},
        {"huge attached count", [](auto& f) { StoreI32(f.data() + 4 + 88, 0x7fffffff); }},
    };
    // Every mutation must both make Read return false and log at least one error. Each case starts
    // from a fresh copy of the good bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        CItem item;
        ByteReader in(bytes);
        ItemMemoryBudget budget(bytes.size());
        EXPECT_FALSE(item.Read(in, budget));
        EXPECT_FALSE(log.errors.empty());
    }
}

TEST(ItemFile, NestingDeeperThanTheBoundIsRefused) {
    LogCapture log;
    auto root = std::make_unique<CItem>();
    CItem* leaf = root.get();
    // Each pass attaches one new item under the current leaf, then descends into it. This builds a
    // single chain kMaxDepth + 1 items below the root.
    for (int depth = 0; depth < CItem::kMaxDepth + 1; ++depth) {
        leaf->Attach(std::make_unique<CItem>());
        leaf = leaf->p_list_attached[0].get();
    }
    // Writing has no depth limit; only reading refuses the chain.
    const std::vector<uint8_t> bytes = Written(*root);
    CItem read;
    ByteReader in(bytes);
    ItemMemoryBudget budget(bytes.size());
    EXPECT_FALSE(read.Read(in, budget));
    EXPECT_TRUE(log.HasError("Items are attached deeper than 16 levels."));
}

TEST(ItemStore, CategoryWithTwoClasses) {
    LogCapture log;
    CItemManager store;
    const ItemCategory category = TwoClassCategory("Garden");
    // LoadCategoryBytes returns the loaded category's id, and 0 when loading fails, as the
    // corrupt-file test checks.
    const uint32_t id = store.LoadCategoryBytes(WriteCategoryFile(category), "garden.ent");
    ASSERT_EQ(id, CItemManager::NameToId("Garden"));
    ASSERT_TRUE(store.HasCategory(id));
    EXPECT_STREQ(store.GetCategory(id)->st_name, "Garden");
    CItemClass* bush = store.GetClass(id, 1);
    ASSERT_TRUE(bush);
    EXPECT_STREQ(bush->st_name, "Rose Bush");
    EXPECT_EQ(bush->i_index, 1);
    EXPECT_STREQ(bush->st_script, "script\\grow.c");
    // The fixture never sets st_file, so this value comes from loading or from a default.
    EXPECT_STREQ(bush->st_file, "texture\\unknown.dds");
    EXPECT_EQ(bush->i_billboard, kBillboardUpright);
    ASSERT_TRUE(bush->p_base_item);
    EXPECT_EQ(bush->p_base_item->i_class_id, id);
    EXPECT_EQ(bush->p_base_item->i_class_index, 1);
    // Rose Bush's base item is the item tree, whose root holds the hat and the bag.
    EXPECT_EQ(bush->p_base_item->i_attached_count, 2);
    // Name lookup ignores case, since "rose bush" finds "Rose Bush". An unknown name or an unknown
    // category id gives -1.
    EXPECT_EQ(store.FindClassIndex(id, "rose bush"), 1);
    EXPECT_EQ(store.FindClassIndex(id, "Tulip"), -1);
    EXPECT_EQ(store.FindClassIndex(id + 1, "Gnome"), -1);
    // Written back from the store: the same bytes.
    EXPECT_EQ(WriteCategoryFile(*store.GetCategory(id)), WriteCategoryFile(category));
}

TEST(ItemStore, LookupsOutsideTheStoreGiveNone) {
    LogCapture log;
    CItemManager store;
    ItemCategory empty;
    CopyText(empty.st_name, sizeof empty.st_name, "Empty");
    empty.i_class_id = CItemManager::NameToId("Empty");
    const uint32_t id = store.LoadCategoryBytes(WriteCategoryFile(empty), "empty.ent");
    ASSERT_EQ(id, empty.i_class_id);
    // A category with no classes has no index 0. The lookup returns null and logs an error naming
    // the category.
    EXPECT_EQ(store.GetClass(id, 0), nullptr);
    EXPECT_TRUE(log.HasError("Item 0 does not exist in item category Empty."));
    EXPECT_EQ(store.GetClass(id, -1), nullptr);
    EXPECT_EQ(store.GetClass(id + 7, 0), nullptr);
    EXPECT_EQ(store.GetCategory(id + 7), nullptr);
    // Adding a class to a category that was never loaded returns 0 and logs the id it could not
    // find.
    EXPECT_EQ(store.AddClass(id + 7, std::make_unique<CItemClass>()), 0);
    EXPECT_TRUE(log.HasError("Class ID " + std::to_string(id + 7) + " doesn't exist yet, can't add base item."));
}

TEST(ItemStore, CorruptCategoryFilesAddNothing) {
    // The category record spans bytes 4 to 180, with its class count at record offset 160. The
    // first class's size field follows at byte 180.
    const std::vector<uint8_t> good = WriteCategoryFile(TwoClassCategory("Garden"));
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"category cut", [](auto& f) { f.resize(100); }},
        {"negative category size", [](auto& f) { StoreI32(f.data(), -1); }},
        {"negative class count", [](auto& f) { StoreI32(f.data() + 4 + 160, -1); }},
        {"class count past the file", [](auto& f) { StoreI32(f.data() + 4 + 160, 100000); }},
        {"class cut", [](auto& f) { f.resize(180 + 300); }},
        {"negative class size", [](auto& f) { StoreI32(f.data() + 180, -608); }},
        {"base item cut", [](auto& f) { f.resize(f.size() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CItemManager store;
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        EXPECT_EQ(store.LoadCategoryBytes(bytes, "bad.ent"), 0u);
        // A failed load leaves no partial category behind in the store.
        EXPECT_TRUE(store.m_categories.empty());
        EXPECT_FALSE(log.errors.empty());
    }
}

TEST(ItemStore, TheFirstFileInNameOrderKeepsAClassId) {
    LogCapture log;
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("data").c_str(), 0755), 0);
    ItemCategory first = TwoClassCategory("Garden");
    ItemCategory second = TwoClassCategory("Garden");
    CopyText(second.classes[0]->st_name, sizeof second.classes[0]->st_name, "Second");
    // b.ent is written before a.ent, so the outcome depends on name order and not on creation
    // order. notes.txt does not match the pattern.
    platform::WriteWholeFile(dir.File("data/b.ent"), WriteCategoryFile(second));
    platform::WriteWholeFile(dir.File("data/a.ent"), WriteCategoryFile(first));
    platform::WriteWholeFile(dir.File("data/notes.txt"), {1, 2, 3});
    CItemManager store;
    {
        // The working directory is switched to the temp directory only for the load and restored
        // when the block ends. LoadAll finds the files under data/.
        ScopedWorkingDir in_dir(dir.path());
        ASSERT_TRUE(in_dir.ok());
        store.LoadAll("*.ent");
    }
    ASSERT_EQ(store.m_categories.size(), 1u);
    // Both files carry the Garden id. Class 0 being "Gnome" rather than "Second" shows that a.ent
    // was kept.
    EXPECT_STREQ(store.GetClass(CItemManager::NameToId("Garden"), 0)->st_name, "Gnome");
}

TEST(ZoneItems, ReadsItemsAndSkipsUnknownRecordTypes) {
    LogCapture log;
    auto a = ItemTree();
    auto b = MakeItem("Second", 9);
    std::vector<uint8_t> bytes = WriteZoneItemBytes({a.get(), b.get()});
    std::vector<uint8_t> file;
    // A record of type 5 (unknown), then the items: the 5 is skipped alone.
    file.reserve(4 + bytes.size());
    // The type 5 is written with no size field after it. The reader must therefore step over only
    // those four bytes to reach the first real record.
    file.resize(4);
    StoreI32(file.data(), 5);
    file.insert(file.end(), bytes.begin(), bytes.end());
    std::vector<std::unique_ptr<CItem>> items;
    // An unknown record type is logged and skipped rather than failing the whole read.
    ASSERT_TRUE(ReadZoneItemBytes(file, &items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->i_attached_count, 2);
    EXPECT_STREQ(items[1]->st_name, "Second");
    EXPECT_TRUE(log.HasError("Don't know how to handle item 5, skipping it."));

    std::vector<std::unique_ptr<CItem>> none;
    // Empty input is a successful read with no items.
    EXPECT_TRUE(ReadZoneItemBytes({}, &none));
    EXPECT_TRUE(none.empty());

    // A file whose last item is cut short adds nothing.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 20);
    std::vector<std::unique_ptr<CItem>> partial;
    EXPECT_FALSE(ReadZoneItemBytes(cut, &partial));
    // The first, complete item is not added either: a failed read leaves the output vector
    // untouched.
    EXPECT_TRUE(partial.empty());
}

TEST(ZoneItems, LoadsTheItemFileBesideTheZone) {
    LogCapture log;
    TempDir dir;
    auto item = MakeItem("Gnome", 1);
    platform::WriteWholeFile(dir.File("lawn.obj"), WriteZoneItemBytes({item.get()}));
    CItemManager store;
    // The global item manager points at the local store until the test ends.
    ScopedValue<CItemManager*> in_p_item_manager(g_app.p_item_manager, &store);
    // The items are read from the file with the zone's name and .obj in place of .zon, here
    // lawn.obj.
    EXPECT_TRUE(LoadZoneItems(nullptr, dir.File("lawn.zon").c_str()));
    EXPECT_FALSE(LoadZoneItems(nullptr, dir.File("other.zon").c_str()));
    ASSERT_EQ(store.zone_items.size(), 1u);
    EXPECT_STREQ(store.zone_items[0]->st_name, "Gnome");
    // A name not found as given is tried under the executable's directory.
    ASSERT_EQ(log.errors.size(), 1u);
    // The single error begins with "Unable to open " and names other.obj, followed by a period.
    EXPECT_EQ(log.errors[0].rfind("Unable to open ", 0), 0u);
    EXPECT_NE(log.errors[0].find(dir.File("other.obj") + "."), std::string::npos);
}

// A stored record may be shorter than the record in memory, but a file of items that hold
// nothing may not turn every eight bytes into a whole item: what a file's items take stays
// within a small multiple of its size.
TEST(ZoneItems, ItemsOfNoBytesCannotTakeMemoryWithoutBound) {
    LogCapture log;
    ByteWriter empty_items;
    for (int k = 0; k < 100000; ++k) {
        // Each empty item takes 8 bytes, its type and a zero size. The 100000 of them make 800000
        // bytes, each of which would still become a full in-memory item.
        empty_items.I32(kZoneRecordItem);
        empty_items.I32(0);  // a record of no bytes: every field its default
    }
    std::vector<std::unique_ptr<CItem>> items;
    EXPECT_FALSE(ReadZoneItemBytes(empty_items.bytes, &items));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(log.HasError("The items of this file would take far more memory than the file's size."));

    // Whole records, as the game writes them, are not bounded by anything but the file.
    std::vector<std::unique_ptr<CItem>> many;
    // 5000 items written in full are accepted, so the bound only rejects records much smaller than
    // what they become.
    for (int k = 0; k < 5000; ++k) many.push_back(MakeItem("Gnome", float(k)));
    std::vector<const CItem*> views;
    for (const auto& item : many) views.push_back(item.get());
    std::vector<std::unique_ptr<CItem>> read;
    ASSERT_TRUE(ReadZoneItemBytes(WriteZoneItemBytes(views), &read));
    EXPECT_EQ(read.size(), 5000u);
}

TEST(ItemStore, ClassesOfNoBytesCannotTakeMemoryWithoutBound) {
    LogCapture log;
    ItemCategory category;
    CopyText(category.st_name, sizeof category.st_name, "Empty");
    category.i_class_id = uint32_t(HashStringWeighted("Empty"));
    uint8_t record[ItemCategory::kSize];
    category.Encode(record);
    // With 20000 classes, each only two zero size fields, 160000 bytes would have to become 20000
    // classes, each with a base item.
    StoreI32(record + 160, 20000);  // the class count
    ByteWriter file;
    // The size field equals the full record length, so the category record itself is read whole.
    file.I32(int32_t(sizeof record));
    file.Write(record, sizeof record);
    for (int k = 0; k < 20000; ++k) {
        file.I32(0);  // a class of no bytes
        file.I32(0);  // and its base item of no bytes
    }
    CItemManager store;
    EXPECT_EQ(store.LoadCategoryBytes(file.bytes, "empty.ent"), 0u);
    EXPECT_FALSE(store.HasCategory(category.i_class_id));
    EXPECT_TRUE(log.HasError("The classes of this file would take far more memory than the file's size."));
}

TEST(ZoneItems, AZoneNameLongerThan256CharactersFindsItsItemFile) {
    LogCapture log;
    TempDir dir;
    // A directory name of 250 characters pushes the zone path past 256 characters, as the
    // assertion below confirms.
    const std::string deep = dir.File(std::string(250, 'd'));
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    const std::string zone = deep + "/lawn.zon";
    ASSERT_GT(zone.size(), 256u);
    auto item = MakeItem("Gnome", 1);
    platform::WriteWholeFile(deep + "/lawn.obj", WriteZoneItemBytes({item.get()}));
    CItemManager store;
    CItemManager* previous = g_app.p_item_manager;
    g_app.p_item_manager = &store;
    const bool loaded = LoadZoneItems(nullptr, zone.c_str());
    // The global is restored before any ASSERT can return early. Otherwise it would be left
    // pointing at this stack-local store.
    g_app.p_item_manager = previous;
    EXPECT_TRUE(loaded);
    ASSERT_EQ(store.zone_items.size(), 1u);
    EXPECT_STREQ(store.zone_items[0]->st_name, "Gnome");
}
