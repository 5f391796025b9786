// The byte layouts of the stored world records, pinned by offsets written here: every field is
// written at its offset and read back from bytes placed there by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/weather_record.h"
#include "world/zone_format.h"

namespace {

using platform::LoadF32;
using platform::LoadI32;
using platform::StoreF32;
using platform::StoreI32;

// Builds a string from the bytes at offset up to the first zero byte, so the record's encoder must
// have written a terminator there; with the 0xEE fill nothing else would stop the read inside the
// buffer.
std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return reinterpret_cast<const char*>(bytes.data() + offset);
}

// Copies the text together with its terminating zero, strlen + 1 bytes, so the caller must keep
// offset + strlen + 1 within the vector.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text) + 1);
}

// Weather layout: six sky-box names of 256 bytes each fill 0..1535, then fifteen floats run from
// 1540 to 1600 (box size, light direction, diffuse, ambient, fog colour, fog start, fog end). The
// dome texture sits at 1600, the dome offset at 1856, its scale at 1860..1871, the unlit flag byte
// at 1872 and the script at 1873, in a 2132-byte record.
TEST(RecordLayout, WeatherRecord) {
    WeatherRecord r;
    for (int face = 0; face < 6; ++face) r.st_sky_box[face][0] = char('a' + face);
    r.f_sky_box_size = 1.5f;
    r.v_light_dir = {2, 3, 4};
    r.v_light_diffuse = {5, 6, 7};
    r.v_ambient = {8, 9, 10};
    r.v_fog_colour = {11, 12, 13};
    r.f_fog_start = 14;
    r.f_fog_end = 15;
    std::strcpy(r.st_dome_texture, "dome.bmp");
    r.f_dome_offset = 16;
    r.v_dome_scale = {17, 18, 19};
    r.b_dome_unlit = 1;
    std::strcpy(r.st_script, "sky.c");
    // The 0xEE fill marks every byte Encode leaves unwritten and makes TextAt depend on Encode's
    // terminators.
    std::vector<uint8_t> bytes(2132, 0xEE);
    r.Encode(bytes.data());
    for (int face = 0; face < 6; ++face) EXPECT_EQ(TextAt(bytes, size_t(face) * 256), std::string(1, char('a' + face)));
    const float floats[] = {1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Float k sits at 1540 + 4k, so the fog end, the fifteenth, is at 1540 + 56 = 1596.
    for (size_t k = 0; k < 15; ++k) EXPECT_EQ(LoadF32(&bytes[1540 + 4 * k]), floats[k]) << "at " << 1540 + 4 * k;
    EXPECT_EQ(TextAt(bytes, 1600), "dome.bmp");
    EXPECT_EQ(LoadF32(&bytes[1856]), 16.0f);
    EXPECT_EQ(LoadF32(&bytes[1860]), 17.0f);
    EXPECT_EQ(LoadF32(&bytes[1868]), 19.0f);
    EXPECT_EQ(bytes[1872], 1);
    EXPECT_EQ(TextAt(bytes, 1873), "sky.c");

    // Zero-filled, so every field not placed here decodes as zero. 1548 is float index 2, the
    // light direction's y, and 1568 is index 7, the ambient's x.
    std::vector<uint8_t> file(2132, 0);
    PutText(file, 5 * 256, "north.bmp");
    StoreF32(&file[1540], 30);
    StoreF32(&file[1548], -1);
    StoreF32(&file[1568], 0.25f);
    StoreF32(&file[1596], 200);
    PutText(file, 1600, "clouds.bmp");
    StoreF32(&file[1864], 2);
    file[1872] = 1;
    PutText(file, 1873, "rain.c");
    WeatherRecord read;
    read.Decode(file.data());
    EXPECT_STREQ(read.st_sky_box[5], "north.bmp");
    EXPECT_EQ(read.f_sky_box_size, 30.0f);
    EXPECT_EQ(read.v_light_dir.y, -1.0f);
    EXPECT_EQ(read.v_ambient.x, 0.25f);
    EXPECT_EQ(read.f_fog_end, 200.0f);
    EXPECT_STREQ(read.st_dome_texture, "clouds.bmp");
    EXPECT_EQ(read.v_dome_scale.y, 2.0f);
    EXPECT_EQ(read.b_dome_unlit, 1);
    EXPECT_STREQ(read.st_script, "rain.c");
}

// Item-class layout in 608 bytes: the name at 0, the index at 60, the model path at 64..323, the
// billboard mode at 324 and the base scale at 328..339. The tilt flag is a byte at 340 and the lit
// flag a byte at 352, with the script text starting at 353.
TEST(RecordLayout, ItemClass) {
    CItemClass c;
    std::strcpy(c.st_name, "Gnome");
    c.i_index = 7;
    std::strcpy(c.st_file, "models\\gnome.x");
    c.i_billboard = 2;
    c.v_base_scale = {1.5f, 2.5f, 3.5f};
    c.b_tilt = 1;
    c.b_lit = 1;
    std::strcpy(c.st_script, "gnome.c");
    std::vector<uint8_t> bytes(608, 0xEE);
    c.Encode(bytes.data());
    EXPECT_EQ(TextAt(bytes, 0), "Gnome");
    EXPECT_EQ(LoadI32(&bytes[60]), 7);
    EXPECT_EQ(TextAt(bytes, 64), "models\\gnome.x");
    EXPECT_EQ(LoadI32(&bytes[324]), 2);
    EXPECT_EQ(LoadF32(&bytes[328]), 1.5f);
    EXPECT_EQ(LoadF32(&bytes[336]), 3.5f);
    EXPECT_EQ(bytes[340], 1);
    EXPECT_EQ(bytes[352], 1);
    EXPECT_EQ(TextAt(bytes, 353), "gnome.c");

    std::vector<uint8_t> file(608, 0);
    PutText(file, 0, "Fence");
    StoreI32(&file[60], 3);
    PutText(file, 64, "fence.md2");
    StoreI32(&file[324], 1);
    // 332 is the base scale's y, 328 + 4.
    StoreF32(&file[332], 4);
    file[340] = 1;
    file[352] = 1;
    PutText(file, 353, "fence.c");
    CItemClass read;
    read.Decode(file.data());
    EXPECT_STREQ(read.st_name, "Fence");
    EXPECT_EQ(read.i_index, 3);
    EXPECT_STREQ(read.st_file, "fence.md2");
    EXPECT_EQ(read.i_billboard, 1);
    EXPECT_EQ(read.v_base_scale.y, 4.0f);
    EXPECT_EQ(read.b_tilt, 1);
    EXPECT_EQ(read.b_lit, 1);
    EXPECT_STREQ(read.st_script, "fence.c");
}

// Item layout in 96 bytes: the class id as an unsigned 32-bit value at 4, the class index at 8 and
// the name from 12. Position floats occupy 52..63, scale 64..75 and the heading 76; the attached
// count is at 88 and the static flag a byte at 92. Bytes 0..3 are not checked.
TEST(RecordLayout, Item) {
    CItem item;
    item.i_class_id = 0xA1B2C3D4u;
    item.i_class_index = 5;
    item.SetName("Rock");
    item.v_pos = {10, 20, 30};
    item.v_scale = {2, 3, 4};
    item.f_heading = 1.25f;
    item.i_attached_count = 0;
    item.b_static = 1;
    std::vector<uint8_t> bytes(96, 0xEE);
    item.Encode(bytes.data());
    EXPECT_EQ(platform::LoadU32(&bytes[4]), 0xA1B2C3D4u);
    EXPECT_EQ(LoadI32(&bytes[8]), 5);
    EXPECT_EQ(TextAt(bytes, 12), "Rock");
    EXPECT_EQ(LoadF32(&bytes[52]), 10.0f);
    EXPECT_EQ(LoadF32(&bytes[60]), 30.0f);
    EXPECT_EQ(LoadF32(&bytes[64]), 2.0f);
    EXPECT_EQ(LoadF32(&bytes[72]), 4.0f);
    EXPECT_EQ(LoadF32(&bytes[76]), 1.25f);
    EXPECT_EQ(LoadI32(&bytes[80]), 0);  // no person data
    EXPECT_EQ(LoadI32(&bytes[88]), 0);
    EXPECT_EQ(bytes[92], 1);

    std::vector<uint8_t> file(96, 0);
    platform::StoreU32(&file[4], 77);
    StoreI32(&file[8], 2);
    PutText(file, 12, "Tree");
    // 56 is the position's y (52 + 4) and 68 the scale's y (64 + 4).
    StoreF32(&file[56], -3);
    StoreF32(&file[68], 6);
    StoreF32(&file[76], 0.5f);
    // A nonzero attached count at 88 is read back as it stands, with no attached data following in
    // the 96 bytes.
    StoreI32(&file[88], 3);
    file[92] = 1;
    CItem read;
    read.Decode(file.data());
    EXPECT_EQ(read.i_class_id, 77u);
    EXPECT_EQ(read.i_class_index, 2);
    EXPECT_STREQ(read.st_name, "Tree");
    EXPECT_EQ(read.v_pos.y, -3.0f);
    EXPECT_EQ(read.v_scale.y, 6.0f);
    EXPECT_EQ(read.f_heading, 0.5f);
    EXPECT_EQ(read.i_attached_count, 3);
    EXPECT_EQ(read.b_static, 1);
}

// Sub-zone layout in 96 bytes: the name at 0, then 32-bit fields at 56 (height mode), 60 (height),
// 64 (wall UV mode), 68 and 72 (wall scales), 76 (kind), 80 and 84 (roof scales) and 92 (cell
// count). Bytes 88..91 are not checked.
TEST(RecordLayout, SubZoneRecord) {
    SubZoneRecord r;
    std::strcpy(r.name, "Garden");
    r.height_mode = 2;
    r.height = 3.5f;
    r.wall_uv_mode = 1;
    r.wall_u_scale = 0.5f;
    r.wall_v_scale = 0.25f;
    r.kind = 1;
    r.roof_u_scale = 2;
    r.roof_v_scale = 4;
    r.cell_count = 12;
    std::vector<uint8_t> bytes(96, 0xEE);
    r.Encode(bytes.data());
    EXPECT_EQ(TextAt(bytes, 0), "Garden");
    EXPECT_EQ(LoadI32(&bytes[56]), 2);
    EXPECT_EQ(LoadF32(&bytes[60]), 3.5f);
    EXPECT_EQ(LoadI32(&bytes[64]), 1);
    EXPECT_EQ(LoadF32(&bytes[68]), 0.5f);
    EXPECT_EQ(LoadF32(&bytes[72]), 0.25f);
    EXPECT_EQ(LoadI32(&bytes[76]), 1);
    EXPECT_EQ(LoadF32(&bytes[80]), 2.0f);
    EXPECT_EQ(LoadF32(&bytes[84]), 4.0f);
    EXPECT_EQ(LoadI32(&bytes[92]), 12);

    std::vector<uint8_t> file(96, 0);
    PutText(file, 0, "Shed");
    StoreI32(&file[56], 1);
    StoreF32(&file[60], 8);
    StoreI32(&file[76], 3);
    // 84 holds the roof's v scale, so only that of the two roof scales comes back nonzero.
    StoreF32(&file[84], 0.125f);
    StoreI32(&file[92], 40);
    SubZoneRecord read;
    read.Decode(file.data());
    EXPECT_STREQ(read.name, "Shed");
    EXPECT_EQ(read.height_mode, 1);
    EXPECT_EQ(read.height, 8.0f);
    EXPECT_EQ(read.kind, 3);
    EXPECT_EQ(read.roof_v_scale, 0.125f);
    EXPECT_EQ(read.cell_count, 40);
}

}  // namespace
