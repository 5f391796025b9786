/*
 * Reads the game's line-based text descriptions of a zone, an item category, a zone's items and a
 * weather setting into their data records. SplitLines drops '#' comments and blank lines and cuts
 * each line into words. Parser then reports the failing line as "line N: reason" and, when given a
 * list, records each texture, file, script or category a line names. Each Parse function
 * dispatches on a line's first word and returns false at the first bad line. ParseZoneText runs
 * whole-zone checks after its last line and writes its result only when every check passes. Items
 * are read by ParseItemBody, which recurses for nested items and moves a shared line index forward
 * to each item's 'end'.
 */
#include "world/content_text.h"

#include <cstdlib>
#include <algorithm>
#include <map>
#include <tuple>
#include <sstream>

#include "shell/file_helpers.h"
#include "platform/paths.h"
#include "shell/helpers.h"
#include "world/building_cells.h"

namespace {

// One non-blank source line; number counts from 1 over every raw line, blank and comment lines
// included, so it matches the file as an editor shows it.
struct Line {
    int number = 0;
    std::vector<std::string> words;
    std::string rest;  // everything after the first word
};

// Comment-only and blank lines are dropped, so every returned Line has at least one word and
// callers may read words[0] without a check.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Drops the carriage return of CRLF files so it does not stick to the last word.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A '#' anywhere starts a comment, even inside a word, so no value can contain '#'.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        Line line;
        line.number = number;
        std::istringstream words(raw);
        std::string w;
        while (words >> w) line.words.push_back(w);
        if (line.words.empty()) continue;
        // The first occurrence of the first word is its own start, since only spaces or tabs can
        // come before it; rest begins after it. For example "name  My Lawn " gives rest "My Lawn".
        const size_t start = raw.find(line.words[0]) + line.words[0].size();
        const size_t first = raw.find_first_not_of(" \t", start);
        line.rest = first == std::string::npos ? "" : raw.substr(first);
        while (!line.rest.empty() && (line.rest.back() == ' ' || line.rest.back() == '\t')) line.rest.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Shared helpers for the parse functions: reading a word as a number, checking counts and ranges,
// and building the error text.
class Parser {
public:
    // Both pointers may be null: a null error drops the messages, and a null reference list drops
    // every Refer call.
    explicit Parser(std::string* error, ContentReferences* references = nullptr)
        : error_(error), references_(references) {}

    void Refer(const Line& line, ContentReference::Kind kind, std::string name, int32_t value, const char* what) {
        Refer(line.number, kind, std::move(name), value, what, "");
    }
    void Refer(int line, ContentReference::Kind kind, std::string name, int32_t value, const char* what,
               std::string note) {
        // References are kept in the order the lines are read; nothing is checked here.
        if (references_) references_->push_back({kind, line, std::move(name), value, what, std::move(note)});
    }
    // Bounds are inclusive; the message quotes word k as written, not the parsed value.
    bool InRange(const Line& line, size_t k, float low, float high, float value) {
        if (value >= low && value <= high) return true;
        return Fail(line, "'" + line.words[k] + "' is out of range: " + line.words[0] + " takes " + Number(low) +
                              " to " + Number(high));
    }

    bool Fail(const Line& line, const std::string& why) { return Fail(line.number, why); }
    // Always returns false, so a caller can end with return p.Fail(...); each call overwrites the
    // previous message, and the parse stops at the first.
    bool Fail(int line, const std::string& why) {
        if (error_) *error_ = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    // min and max count the keyword too, so the message subtracts one. For example Count(line, 4,
    // 5) on "zone" says "takes 3 to 4 values".
    bool Count(const Line& line, size_t min, size_t max) {
        if (line.words.size() < min || line.words.size() > max)
            return Fail(line, "'" + line.words[0] + "' takes " + std::to_string(min - 1) +
                                  (max != min ? " to " + std::to_string(max - 1) : "") + " values");
        return true;
    }
    // Base 0 also accepts "0x1F" as hex and a leading 0 as octal; the whole word must be consumed,
    // so "3a" fails.
    bool Int(const Line& line, size_t k, int32_t* out) {
        char* end = nullptr;
        const long v = std::strtol(line.words[k].c_str(), &end, 0);
        if (!end || *end) return Fail(line, "'" + line.words[k] + "' is not a whole number");
        *out = int32_t(v);
        return true;
    }
    // The whole word must be a number; trailing text such as "1.5m" fails.
    bool Float(const Line& line, size_t k, float* out) {
        char* end = nullptr;
        const float v = std::strtof(line.words[k].c_str(), &end);
        if (!end || *end) return Fail(line, "'" + line.words[k] + "' is not a number");
        *out = v;
        return true;
    }
    // Reads words k, k+1 and k+2 as x, y and z, stopping at the first that fails; fields read
    // before that one keep their new values.
    bool Vec(const Line& line, size_t k, platform::Vector3* out) {
        return Float(line, k, &out->x) && Float(line, k + 1, &out->y) && Float(line, k + 2, &out->z);
    }

private:
    // Formats a bound for messages with the stream's default output, so 1.0f prints as "1".
    static std::string Number(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    std::string* error_;
    ContentReferences* references_;
};

// Lets a name with spaces be written as one word, for example Front_Lawn for "Front Lawn".
std::string Unscore(std::string s) {
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

// Flags are '+'-joined parts such as "blocked+wall"; "free" adds nothing, and any other part,
// including an empty one from "++", fails.
bool ParseFlags(const std::string& word, uint8_t* flags) {
    *flags = 0;
    std::istringstream in(word);
    std::string part;
    while (std::getline(in, part, '+')) {
        if (part == "blocked")
            *flags |= kCellBlocked;
        else if (part == "wall")
            *flags |= kCellWall;
        else if (part != "free")
            return false;
    }
    return true;
}

// The mower mows a tile of the "Mow" sub-zone whole and counts all its cells: a tile the
// sub-zone covers in part counts cells the sub-zone does not have, and the meter fills before
// the lawn is mown. False (at the last line that gave the first such tile's cells) when a tile
// is covered in part.
bool CheckMowTiles(Parser& p, const ZoneFileData& zone, const std::vector<int>& cell_lines) {
    // Names match without regard to case; if several sub-zones are named Mow, the last one is
    // used.
    int32_t mow = -1;
    for (size_t k = 0; k < zone.sub_zones.size(); ++k)
        if (platform::EqualNoCase(zone.sub_zones[k].name, "Mow")) mow = int32_t(k);
    // s is the number of cells along one side of a tile; cells are stored row by row, across cells
    // to a row.
    const int32_t s = zone.header.SubTiles();
    const int32_t across = zone.header.tiles_across * s;
    // Without a Mow sub-zone there is nothing to check.
    if (mow < 0) return true;
    int32_t tiles_touched = 0, first_line = 0, first_count = 0, first_column = 0, first_row = 0;
    for (int32_t r = 0; r < zone.header.tiles_down; ++r)
        for (int32_t c = 0; c < zone.header.tiles_across; ++c) {
            int32_t count = 0, line = 0;
            // The tile's last statement: the one that gave it its cells, or took one away.
            for (int32_t j = r * s; j < r * s + s; ++j)
                for (int32_t i = c * s; i < c * s + s; ++i) {
                    if (zone.cells[size_t(i + j * across)].sub_zone == mow) ++count;
                    line = std::max(line, cell_lines[size_t(i + j * across)]);
                }
            if (count == 0) continue;
            ++tiles_touched;
            // Only the first partly covered tile, in row-major order, is reported. For example,
            // with s = 2 a tile with 3 Mow cells has count 3 < 4 and is reported.
            if (count < s * s && first_line == 0) {
                first_line = line;
                first_count = count;
                first_column = c;
                first_row = r;
            }
        }
    if (first_line == 0) return true;
    // Cell span of a tile; with s = 2, tile 3 gives "6 to 7".
    auto range = [&](int32_t tile) { return std::to_string(tile * s) + " to " + std::to_string(tile * s + s - 1); };
    // tiles_touched * s * s is what the mower would count; cell_count was filled by ParseZoneText
    // before this call.
    return p.Fail(first_line,
                  "sub-zone Mow has " + std::to_string(first_count) + " of the " + std::to_string(s * s) +
                      " cells of tile " + std::to_string(first_column) + ", " + std::to_string(first_row) + " (cells " +
                      range(first_column) + " across, " + range(first_row) +
                      " down): the mower mows a tile whole and counts all its cells, so the meter would count " +
                      std::to_string(tiles_touched * s * s) + " squares where the sub-zone has " +
                      std::to_string(zone.sub_zones[size_t(mow)].cell_count) + "; give Mow every cell of its tiles");
}

// The top each building draws: a sub-zone of kind 0 puts one on each of its cells, kind 1 on
// each of its wall cells, from the cell's cellinfo (texture 2 where it has none). Each id is
// referred to once for each line that gave it, with the line of the sub-zone for cells that
// have no cellinfo.
void ReferRoofTextures(Parser& p, const ZoneFileData& zone,
                       const std::map<std::pair<int32_t, int32_t>, ZoneCellInfo>& infos,
                       const std::map<std::pair<int32_t, int32_t>, int>& info_lines,
                       const std::vector<int>& sub_zone_lines) {
    // Cells by the line that gave their top, its id, their sub-zone and whether the line is a
    // cellinfo's; in the order of the lines.
    std::map<std::tuple<int, int32_t, int32_t, bool>, int32_t> cells;
    // Cells are laid out row by row, so index k is at row k / across and column k % across.
    const int32_t across = zone.header.tiles_across * zone.header.SubTiles();
    for (size_t k = 0; k < zone.cells.size(); ++k) {
        const ZoneCell& cell = zone.cells[k];
        // Cells outside any sub-zone draw no top.
        if (cell.sub_zone < 0) continue;
        const int32_t kind = zone.sub_zones[size_t(cell.sub_zone)].kind;
        // A kind-1 cell draws a top only when it carries the wall flag; other kinds draw none.
        if (kind != kBuildingRoofAll && !(kind == kBuildingRoofWalls && (cell.flags & kCellWall))) continue;
        // The key is {row, column}, the same order ParseZoneText uses for cellinfo keys.
        const std::pair<int32_t, int32_t> at{int32_t(k) / across, int32_t(k) % across};
        const auto info = infos.find(at);
        // With no cellinfo, the top uses the default ZoneCellInfo id and is credited to the line
        // that defined the sub-zone.
        if (info == infos.end())
            ++cells[{sub_zone_lines[size_t(cell.sub_zone)], ZoneCellInfo{}.roof_texture, cell.sub_zone, false}];
        else
            ++cells[{info_lines.at(at), info->second.roof_texture, cell.sub_zone, true}];
    }
    // The map is sorted by line first, so references come out in line order, each with the count
    // of cells that share its line, id and sub-zone.
    for (const auto& [key, count] : cells) {
        const auto& [line, id, sub, from_info] = key;
        const SubZoneRecord& record = zone.sub_zones[size_t(sub)];
        std::string note = std::to_string(count) + " cells of sub-zone " + record.name + " (kind " +
                           std::to_string(record.kind) +
                           (record.kind == kBuildingRoofAll ? ", a roof on each of its cells)"
                                                            : ", a top on each of its wall cells)");
        note += from_info ? " take it from this line" : " have no cellinfo, and a cell without one has roof texture 2";
        p.Refer(line, ContentReference::Kind::TextureId, "", id, "roof texture", note);
    }
}

}  // namespace

// Statements may come in any order after 'zone', but a cells line can only name a sub-zone defined
// above it. Later statements overwrite earlier ones on the same tiles, corners or cells. out is
// written only if every line and every whole-zone check passes.
bool ParseZoneText(const std::string& text, ZoneFileData* out, std::string* error, ContentReferences* references) {
    Parser p(error, references);
    ZoneFileData zone;
    bool sized = false;
    // Keyed by the name word as written, underscores and all; a second subzone with the same word
    // makes the name point at the newer one.
    std::map<std::string, int32_t> sub_zone_index;
    std::map<std::pair<int32_t, int32_t>, ZoneCellInfo> infos;
    // The lines that gave each sub-zone, each cell its sub-zone and each cell its cellinfo, for
    // the checks of the whole zone at its end.
    std::vector<int> sub_zone_lines;
    std::vector<int> cell_lines;
    std::map<std::pair<int32_t, int32_t>, int> info_lines;
    // extra is 1 for height corners, which form a grid one larger than the tiles on each side, and
    // 0 for tiles.
    auto inside_tiles = [&](int32_t c, int32_t r, int32_t extra) {
        return c >= 0 && r >= 0 && c < zone.header.tiles_across + extra && r < zone.header.tiles_down + extra;
    };
    auto cells_across = [&] { return zone.header.tiles_across * zone.header.SubTiles(); };
    auto cells_down = [&] { return zone.header.tiles_down * zone.header.SubTiles(); };
    // Reads words 1 to 4 as first column, first row, last column and last row, all inclusive and
    // in cells.
    auto cell_rect = [&](const Line& line, int32_t v[4]) {
        for (int k = 0; k < 4; ++k)
            if (!p.Int(line, size_t(k + 1), &v[k])) return false;
        if (v[0] < 0 || v[1] < 0 || v[2] < v[0] || v[3] < v[1] || v[2] >= cells_across() || v[3] >= cells_down())
            return p.Fail(line, "the cell rectangle lies outside the zone");
        return true;
    };

    for (const Line& line : SplitLines(text)) {
        const std::string& key = line.words[0];
        // Every other statement needs the zone's size, so 'zone' must be the first line.
        if (!sized && key != "zone") return p.Fail(line, "the description must start with 'zone'");
        if (key == "zone") {
            if (sized) return p.Fail(line, "'zone' given twice");
            if (!p.Count(line, 4, 5)) return false;
            // The fifth value is optional; S stays 0 when it is left out.
            int32_t X, Y, S = 0;
            float T;
            if (!p.Int(line, 1, &X) || !p.Int(line, 2, &Y) || !p.Float(line, 3, &T)) return false;
            if (line.words.size() == 5 && !p.Int(line, 4, &S)) return false;
            // !(T > 0) also rejects a NaN tile size.
            if (X < 0 || Y < 0 || X > ZoneLimits::kMaxTilesPerSide || Y > ZoneLimits::kMaxTilesPerSide || !(T > 0) ||
                S < 0 || S > ZoneLimits::kMaxSubTiles)
                return p.Fail(line, "the zone's size is out of range");
            zone = MakeZoneData(X, Y, T, S);
            // One entry per cell, 0 until a cells or outline line sets the cell.
            cell_lines.assign(zone.cells.size(), 0);
            sized = true;
        } else if (key == "name") {
            // Free text takes the rest of the line, so spaces need no underscores here.
            CopyText(zone.header.name, sizeof zone.header.name, line.rest.c_str());
        } else if (key == "author") {
            CopyText(zone.header.author, sizeof zone.header.author, line.rest.c_str());
        } else if (key == "contact") {
            CopyText(zone.header.contact, sizeof zone.header.contact, line.rest.c_str());
        } else if (key == "description") {
            CopyText(zone.header.description, sizeof zone.header.description, line.rest.c_str());
        } else if (key == "version") {
            if (!p.Count(line, 2, 2) || !p.Float(line, 1, &zone.header.version)) return false;
        } else if (key == "gravity") {
            if (!p.Count(line, 2, 2) || !p.Float(line, 1, &zone.header.stored_gravity)) return false;
        } else if (key == "height" || key == "raise") {
            // height sets a single corner (column, row, value); raise sets every corner of an
            // inclusive rectangle (four corners, value).
            const bool one = key == "height";
            if (!p.Count(line, one ? 4 : 6, one ? 4 : 6)) return false;
            int32_t v[4];
            float h;
            const int n = one ? 2 : 4;
            for (int k = 0; k < n; ++k)
                if (!p.Int(line, size_t(k + 1), &v[k])) return false;
            // A single corner is handled as a one-corner rectangle.
            if (one) v[2] = v[0], v[3] = v[1];
            if (!p.Float(line, size_t(n + 1), &h)) return false;
            if (!inside_tiles(v[0], v[1], 1) || !inside_tiles(v[2], v[3], 1) || v[2] < v[0] || v[3] < v[1])
                return p.Fail(line, "the corners lie outside the zone");
            for (int32_t r = v[1]; r <= v[3]; ++r)
                for (int32_t c = v[0]; c <= v[2]; ++c)
                    zone.heights[size_t(c + r * (zone.header.tiles_across + 1))] = h;
        } else if (key == "tiles") {
            // tiles takes a tile rectangle and a base texture, then an optional overlay and
            // optional flips, both 0 when left out.
            if (!p.Count(line, 6, 8)) return false;
            int32_t v[4], base, overlay = 0, flips = 0;
            for (int k = 0; k < 4; ++k)
                if (!p.Int(line, size_t(k + 1), &v[k])) return false;
            if (!p.Int(line, 5, &base)) return false;
            if (line.words.size() > 6 && !p.Int(line, 6, &overlay)) return false;
            if (line.words.size() > 7 && !p.Int(line, 7, &flips)) return false;
            if (!inside_tiles(v[0], v[1], 0) || !inside_tiles(v[2], v[3], 0) || v[2] < v[0] || v[3] < v[1])
                return p.Fail(line, "the tiles lie outside the zone");
            p.Refer(line, ContentReference::Kind::TextureId, "", base, "tile texture");
            // Overlay 0 is the transparent one, which every zone has.
            if (overlay != 0) p.Refer(line, ContentReference::Kind::TextureId, "", overlay, "overlay texture");
            for (int32_t r = v[1]; r <= v[3]; ++r)
                for (int32_t c = v[0]; c <= v[2]; ++c) {
                    ZoneTile& t = zone.tiles[size_t(c + r * zone.header.tiles_across)];
                    t.base_texture = uint16_t(base);
                    t.overlay_texture = uint16_t(overlay);
                    t.flips = uint8_t(flips);
                }
        } else if (key == "subzone") {
            // subzone takes the name, then kind, height mode, height, wall UV mode, and the wall
            // and roof UV scales.
            if (!p.Count(line, 10, 10)) return false;
            SubZoneRecord r;
            // The stored name has spaces; the index above is keyed by the raw word, which later
            // cells lines must use.
            CopyText(r.name, sizeof r.name, Unscore(line.words[1]).c_str());
            if (!p.Int(line, 2, &r.kind) || !p.Int(line, 3, &r.height_mode) || !p.Float(line, 4, &r.height) ||
                !p.Int(line, 5, &r.wall_uv_mode) || !p.Float(line, 6, &r.wall_u_scale) ||
                !p.Float(line, 7, &r.wall_v_scale) || !p.Float(line, 8, &r.roof_u_scale) ||
                !p.Float(line, 9, &r.roof_v_scale))
                return false;
            // The message lists the kinds this check accepts.
            if (r.kind < kBuildingRoofAll || r.kind > kBuildingNone)
                return p.Fail(line, "unknown sub-zone kind " + line.words[2] +
                                        ": 0 walls and a roof, 1 walls with a flat top, 2 walls only, 3 an area only");
            sub_zone_index[line.words[1]] = int32_t(zone.sub_zones.size());
            zone.sub_zones.push_back(r);
            sub_zone_lines.push_back(line.number);
        } else if (key == "cells" || key == "outline") {
            if (!p.Count(line, 6, 7)) return false;
            int32_t v[4];
            if (!cell_rect(line, v)) return false;
            uint8_t flags;
            if (!ParseFlags(line.words[5], &flags)) return p.Fail(line, "unknown cell flags '" + line.words[5] + "'");
            int32_t sub = -1;
            // A missing seventh word or "-" leaves the cells outside any sub-zone (-1).
            if (line.words.size() == 7 && line.words[6] != "-") {
                auto it = sub_zone_index.find(line.words[6]);
                if (it == sub_zone_index.end()) return p.Fail(line, "no sub-zone '" + line.words[6] + "' yet");
                sub = it->second;
            }
            for (int32_t j = v[1]; j <= v[3]; ++j)
                for (int32_t i = v[0]; i <= v[2]; ++i) {
                    const bool border = i == v[0] || i == v[2] || j == v[1] || j == v[3];
                    // outline touches only the border of the rectangle; cells sets every cell in
                    // it.
                    if (key == "outline" && !border) continue;
                    ZoneCell& cell = zone.cells[size_t(i + j * cells_across())];
                    cell.flags = flags;
                    cell.sub_zone = sub;
                    // Records the latest line to touch each cell, for the Mow tile check.
                    cell_lines[size_t(i + j * cells_across())] = line.number;
                }
        } else if (key == "cellinfo") {
            // cellinfo takes a cell rectangle, four side texture ids, then a roof id.
            if (!p.Count(line, 10, 10)) return false;
            int32_t v[4], ids[5];
            if (!cell_rect(line, v)) return false;
            for (int k = 0; k < 5; ++k)
                if (!p.Int(line, size_t(k + 5), &ids[k])) return false;
            for (int k = 0; k < 4; ++k) p.Refer(line, ContentReference::Kind::TextureId, "", ids[k], "wall texture");
            // A top's id is checked again where a roof or top is built from it (below): a later
            // cellinfo may give the same cells another. 2, the value of a cell without a
            // cellinfo, stands for none here: a fence's cells draw no top.
            if (ids[4] != ZoneCellInfo{}.roof_texture)
                p.Refer(line, ContentReference::Kind::TextureId, "", ids[4], "roof texture");
            for (int32_t j = v[1]; j <= v[3]; ++j)
                for (int32_t i = v[0]; i <= v[2]; ++i) {
                    ZoneCellInfo info = ZoneCellInfo::Default(i, j);
                    for (int s = 0; s < 4; ++s) info.side_texture[s] = ids[s];
                    info.roof_texture = ids[4];
                    // Keyed {row, column}; a later cellinfo replaces the whole record of a cell,
                    // along with its line.
                    infos[{j, i}] = info;
                    info_lines[{j, i}] = line.number;
                }
        } else {
            return p.Fail(line, "unknown statement '" + key + "'");
        }
    }
    // Text with no statements at all never set sized.
    if (!sized) {
        if (error) *error = "the description is empty";
        return false;
    }
    // Counted from the final cells, so a cell set by several lines counts once, for its last
    // sub-zone.
    for (SubZoneRecord& r : zone.sub_zones) r.cell_count = 0;
    for (const ZoneCell& cell : zone.cells)
        if (cell.sub_zone >= 0) ++zone.sub_zones[size_t(cell.sub_zone)].cell_count;
    if (!CheckMowTiles(p, zone, cell_lines)) return false;
    ReferRoofTextures(p, zone, infos, info_lines, sub_zone_lines);
    // The map's order puts cellinfos in row order, then column order, whatever order the lines
    // gave them.
    for (const auto& entry : infos) zone.cell_infos.push_back(entry.second);
    // What the game would refuse to load is refused here, with the game's reason.
    if (!BuildingQuadsFit(zone.cells, cells_across(), cells_down(), zone.sub_zones, error)) return false;
    *out = std::move(zone);
    return true;
}

namespace {

// The item statements shared by base items and zone items; `end` closes the item.
bool ParseItemBody(Parser& p, const std::vector<Line>& lines, size_t* k, CItem* item, int depth) {
    // *k points at the opening "item" line; on success it is left on the matching 'end', so the
    // caller's ++k moves past it.
    const Line& opening = lines[*k];
    for (++*k; *k < lines.size(); ++*k) {
        const Line& line = lines[*k];
        const std::string& key = line.words[0];
        if (key == "end") return true;
        if (key == "category") {
            if (!p.Count(line, 3, 3)) return false;
            // The class id is a hash of the category name with spaces for underscores; the second
            // value is the class index.
            item->i_class_id = uint32_t(HashStringWeighted(Unscore(line.words[1]).c_str()));
            if (!p.Int(line, 2, &item->i_class_index)) return false;
            p.Refer(line, ContentReference::Kind::Category, Unscore(line.words[1]), item->i_class_index, "item class");
        } else if (key == "pos") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &item->v_pos)) return false;
        } else if (key == "scale") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &item->v_scale)) return false;
        } else if (key == "heading") {
            if (!p.Count(line, 2, 2) || !p.Float(line, 1, &item->f_heading)) return false;
        } else if (key == "static") {
            int32_t v;
            if (!p.Count(line, 2, 2) || !p.Int(line, 1, &v)) return false;
            item->b_static = uint8_t(v);
        } else if (key == "person") {
            // person is bare or takes four values; Count only runs when it is not bare.
            if (line.words.size() != 1 && !p.Count(line, 5, 5)) return false;
            auto person = std::make_unique<CPersonData>();
            // A bare person keeps the defaults of a new CPersonData.
            if (line.words.size() == 5 && (!p.Int(line, 1, &person->reserved0) || !p.Int(line, 2, &person->reserved1) ||
                                           !p.Int(line, 3, &person->value) || !p.Float(line, 4, &person->weight)))
                return false;
            item->p_person = std::move(person);
        } else if (key == "item") {
            // depth counts nesting from 0 at the outer item.
            if (depth + 1 > CItem::kMaxDepth) return p.Fail(line, "items nest too deep");
            auto child = std::make_unique<CItem>();
            child->SetName(Unscore(line.rest).c_str());
            // The child shares k, so the parent resumes after the child's 'end'.
            if (!ParseItemBody(p, lines, k, child.get(), depth + 1)) return false;
            item->Attach(std::move(child));
        } else {
            return p.Fail(line, "unknown item statement '" + key + "'");
        }
    }
    // The item that is still open when the file ends: an item after one without its 'end' is
    // read as part of it, so the line of the open one is where the 'end' is missing.
    return p.Fail(opening, "the item '" + opening.rest + "' has no 'end'");
}

}  // namespace

// 'category' must come first. Every other statement applies to the latest 'class' line, and an
// 'item' block fills that class's base item.
bool ParseCategoryText(const std::string& text, ItemCategory* out, std::string* error) {
    Parser p(error);
    const std::vector<Line> lines = SplitLines(text);
    ItemCategory category;
    bool named = false;
    CItemClass* current = nullptr;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        const std::string& key = line.words[0];
        if (!named && key != "category") return p.Fail(line, "the description must start with 'category'");
        if (key == "category") {
            if (named) return p.Fail(line, "'category' given twice");
            // The category's id hashes the name as stored after the copy.
            CopyText(category.st_name, sizeof category.st_name, line.rest.c_str());
            category.i_class_id = uint32_t(HashStringWeighted(category.st_name));
            named = true;
        } else if (key == "class") {
            category.classes.push_back(std::make_unique<CItemClass>());
            current = category.classes.back().get();
            CopyText(current->st_name, sizeof current->st_name, line.rest.c_str());
            // A class's index is its position in the file, counting from 0.
            current->i_index = int32_t(category.classes.size() - 1);
            current->p_base_item->SetName(current->st_name);
            current->p_base_item->i_class_id = category.i_class_id;
            current->p_base_item->i_class_index = current->i_index;
        } else if (!current) {
            return p.Fail(line, "'" + key + "' comes before any 'class'");
        } else if (key == "file") {
            CopyText(current->st_file, sizeof current->st_file, line.rest.c_str());
        } else if (key == "script") {
            CopyText(current->st_script, sizeof current->st_script, line.rest.c_str());
        } else if (key == "billboard") {
            if (!p.Count(line, 2, 2) || !p.Int(line, 1, &current->i_billboard)) return false;
        } else if (key == "scale") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &current->v_base_scale)) return false;
        } else if (key == "tilt" || key == "lit") {
            int32_t v;
            if (!p.Count(line, 2, 2) || !p.Int(line, 1, &v)) return false;
            (key == "tilt" ? current->b_tilt : current->b_lit) = uint8_t(v);
        } else if (key == "item") {
            CItem* base = current->p_base_item.get();
            base->SetName(line.rest.c_str());
            if (!ParseItemBody(p, lines, &k, base, 0)) return false;
            // Set again after the body, because a 'category' line inside the item would have
            // changed them.
            base->i_class_id = category.i_class_id;
            base->i_class_index = current->i_index;
        } else {
            return p.Fail(line, "unknown statement '" + key + "'");
        }
    }
    if (!named) {
        if (error) *error = "the description is empty";
        return false;
    }
    category.i_class_count = int32_t(category.classes.size());
    *out = std::move(category);
    return true;
}

// Every line must belong to an item block. Items are added to out only when the whole text parses,
// and entries already in out are kept.
bool ParseZoneItemsText(const std::string& text, std::vector<std::unique_ptr<CItem>>* out, std::string* error,
                        ContentReferences* references) {
    Parser p(error, references);
    const std::vector<Line> lines = SplitLines(text);
    std::vector<std::unique_ptr<CItem>> items;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        if (line.words[0] != "item") return p.Fail(line, "expected 'item'");
        auto item = std::make_unique<CItem>();
        item->SetName(Unscore(line.rest).c_str());
        if (!ParseItemBody(p, lines, &k, item.get(), 0)) return false;
        items.push_back(std::move(item));
    }
    for (auto& item : items) out->push_back(std::move(item));
    return true;
}

// Starts from the defaults Init gives. Statements may come in any order and repeat, with the last
// one kept, and empty text succeeds with the defaults.
bool ParseWeatherText(const std::string& text, WeatherRecord* out, std::string* error, ContentReferences* references) {
    Parser p(error, references);
    WeatherRecord w;
    w.Init();
    // Colours and light are fractions of full: beyond them a channel wraps round.
    auto colour = [&](const Line& line, const platform::Vector3& v) {
        return p.InRange(line, 1, 0, 1, v.x) && p.InRange(line, 2, 0, 1, v.y) && p.InRange(line, 3, 0, 1, v.z);
    };
    const std::vector<Line> lines = SplitLines(text);
    for (const Line& line : lines) {
        const std::string& key = line.words[0];
        if (key == "skybox") {
            if (!p.Count(line, 7, 7)) return false;
            // Six face names, one word each, so each name must have no spaces.
            for (int f = 0; f < 6; ++f) CopyText(w.st_sky_box[f], sizeof w.st_sky_box[f], line.words[size_t(f + 1)].c_str());
            for (int f = 0; f < 6; ++f)
                p.Refer(line, ContentReference::Kind::File, line.words[size_t(f + 1)], f, "sky box face");
        } else if (key == "skybox_size") {
            if (!p.Count(line, 2, 2) || !p.Float(line, 1, &w.f_sky_box_size)) return false;
            // !(size > 0) also rejects NaN.
            if (!(w.f_sky_box_size > 0)) return p.Fail(line, "the sky box's size must be above 0");
        } else if (key == "light_dir") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &w.v_light_dir)) return false;
        } else if (key == "light_diffuse") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &w.v_light_diffuse) || !colour(line, w.v_light_diffuse)) return false;
        } else if (key == "ambient") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &w.v_ambient) || !colour(line, w.v_ambient)) return false;
        } else if (key == "fog_colour") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &w.v_fog_colour) || !colour(line, w.v_fog_colour)) return false;
        } else if (key == "fog") {
            if (!p.Count(line, 3, 3) || !p.Float(line, 1, &w.f_fog_start) || !p.Float(line, 2, &w.f_fog_end)) return false;
            // An end of 0 turns the haze off.
            if (!(w.f_fog_start >= 0) || (w.f_fog_end != 0 && !(w.f_fog_end > w.f_fog_start)))
                return p.Fail(line, "the haze must start at 0 or beyond and end after its start (an end of 0 turns it off)");
        } else if (key == "dome") {
            CopyText(w.st_dome_texture, sizeof w.st_dome_texture, line.rest.c_str());
            // The dome texture name is the rest of the line, so it may contain spaces.
            p.Refer(line, ContentReference::Kind::File, line.rest, 0, "dome texture");
        } else if (key == "dome_offset") {
            if (!p.Count(line, 2, 2) || !p.Float(line, 1, &w.f_dome_offset)) return false;
        } else if (key == "dome_scale") {
            if (!p.Count(line, 4, 4) || !p.Vec(line, 1, &w.v_dome_scale)) return false;
        } else if (key == "dome_unlit") {
            int32_t v;
            // Only 0 or 1 is accepted.
            if (!p.Count(line, 2, 2) || !p.Int(line, 1, &v) || !p.InRange(line, 1, 0, 1, float(v))) return false;
            w.b_dome_unlit = uint8_t(v);
        } else if (key == "script") {
            CopyText(w.st_script, sizeof w.st_script, line.rest.c_str());
            p.Refer(line, ContentReference::Kind::Script, line.rest, 0, "weather script");
        } else {
            return p.Fail(line, "unknown statement '" + key + "'");
        }
    }
    *out = w;
    return true;
}
