#pragma once
// A zone that names a texture id the textures list lacks names it on every tile, wall side or
// roof square that uses it: hundreds of the same line, each pointing at nothing but the load.
// The ground and each building count their lines here as they take their textures, and write
// each line once when they are done, with how many of their tiles it was said of and where.
#include <string>
#include <vector>

class CZoneTextureFaults {
public:
    void Count(std::string line);
    // Each line counted, once, as "LINE (N of the UNIT of WHERE)" in errors.txt; then forgets them.
    void Write(const char* unit, const std::string& where);

private:
    std::vector<std::pair<std::string, int>> v_lines;  // in the order first met
};

// "zone FILE", or "the zone made without a file" for a generated one.
std::string ZoneFileWhere(const std::string& zone_file);
