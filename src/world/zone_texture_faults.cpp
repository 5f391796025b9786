/*
 * Gathers repeated texture-fault lines, counting each, then logs every distinct line once with its
 * count and place.
 */
#include "world/zone_texture_faults.h"

#include "shell/log.h"

void CZoneTextureFaults::Count(std::string line) {
    // A linear search keeps first-met order; a repeat only raises its count.
    for (auto& entry : v_lines)
        if (entry.first == line) {
            ++entry.second;
            return;
        }
    v_lines.emplace_back(std::move(line), 1);
}

void CZoneTextureFaults::Write(const char* unit, const std::string& where) {
    for (const auto& [line, count] : v_lines) LogError("%s (%d of the %s of %s)", line.c_str(), count, unit, where.c_str());
    v_lines.clear();
}

std::string ZoneFileWhere(const std::string& zone_file) {
    return zone_file.empty() ? "the zone made without a file" : "zone " + zone_file;
}
