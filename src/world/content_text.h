#pragma once
// Readable descriptions of zones, item categories, zone item files and weather files, from
// which the content tool writes the binary files. One statement per line, words separated by
// blanks, '#' starts a comment; names with blanks are written with '_' for each blank.
//
// Zone:
//   zone X Y TILE_SIZE [CELLS_PER_TILE]        first; flat ground, base texture 1
//   name|author|contact|description TEXT...    the rest of the line
//   version V   gravity G
//   height C R H                               one corner
//   raise C0 R0 C1 R1 H                        corners of the rectangle (inclusive) to H
//   tiles C0 R0 C1 R1 BASE [OVERLAY [FLIPS]]   tiles of the rectangle
//   subzone NAME KIND HEIGHT_MODE HEIGHT WALL_UV US VS RU RV
//   cells I0 J0 I1 J1 FLAGS [SUBZONE]          FLAGS: free, blocked, wall, blocked+wall
//   outline I0 J0 I1 J1 FLAGS [SUBZONE]        the rectangle's border cells only
//   cellinfo I0 J0 I1 J1 S0 S1 S2 S3 ROOF      wall side and roof texture ids
//
// Category (every class is followed by its optional base item):
//   category NAME
//   class NAME / file PATH / billboard K / scale X Y Z / tilt 0|1 / lit 0|1 / script PATH
//   item NAME ... end                          the class's base item
//
// Zone items:
//   item NAME / category NAME INDEX / pos X Y Z / scale X Y Z / heading H / static 0|1
//   person [R0 R1 VALUE WEIGHT] / item NAME ... end (attached) / end
//
// Weather:
//   skybox F0 F1 F2 F3 F4 F5 / skybox_size S / light_dir X Y Z / light_diffuse R G B
//   ambient R G B / fog_colour R G B / fog START END / dome TEXTURE / dome_offset Y
//   dome_scale X Y Z / dome_unlit 0|1 / script PATH
#include <memory>
#include <string>
#include <vector>

#include "world/item.h"
#include "world/item_class.h"
#include "world/weather_record.h"
#include "world/zone_format.h"

// What a description names that lives elsewhere, with the line that names it: an item
// category and class of the game's data, a texture id of its textures list, a file. The
// content tool looks each one up; the readers below only collect them.
struct ContentReference {
    // A script is a file that may also be one of the game's script archive.
    enum class Kind { Category, TextureId, File, Script };
    Kind kind = Kind::File;
    int line = 0;
    std::string name;    // the category's name (blanks as blanks), the file's path
    int32_t value = 0;   // the class index, the texture id
    std::string what;    // what names it ("sky box face", "overlay texture")
    std::string note;    // what the reference is for, where the line does not show it
};
using ContentReferences = std::vector<ContentReference>;

// Each returns false with "line N: reason" in `error`; what the description names elsewhere is
// added to `references` when it is given.
bool ParseZoneText(const std::string& text, ZoneFileData* out, std::string* error,
                   ContentReferences* references = nullptr);
bool ParseCategoryText(const std::string& text, ItemCategory* out, std::string* error);
bool ParseZoneItemsText(const std::string& text, std::vector<std::unique_ptr<CItem>>* out, std::string* error,
                        ContentReferences* references = nullptr);
bool ParseWeatherText(const std::string& text, WeatherRecord* out, std::string* error,
                      ContentReferences* references = nullptr);
