#pragma once
// The settings file "defaults.dat" in the executable's directory: a uint32 record size, the
// 196-byte display-settings block, then the key-binding block of the input object. The block's
// values are kept only so the file keeps its layout; nothing reads them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CInput;

class CSettings {
public:
    static constexpr uint32_t kBlockSize = 196;

    // The defaults: flag 0, then 800, 600 and 32 at offsets 4, 8 and 12, the rest zero.
    CSettings();

    // "<executable directory><name>", with the bindings of CAppContext::p_input.
    bool Save(const char* name);
    bool Load(const char* name);
    // The same on a full path and an explicit input object (may be null: no bindings). The file
    // is replaced whole: a kill while it is written leaves the old or the new one.
    bool SaveTo(const std::string& path, CInput* input);
    bool LoadFrom(const std::string& path, CInput* input);

    int32_t ReservedInt(uint32_t offset) const;

    // The block exactly as stored.
    uint8_t block[kBlockSize];

private:
    // The file's bytes.
    bool Encode(CInput* input, std::vector<uint8_t>* out) const;

    // The missing file the last load reported: the start reads the settings twice, and a file
    // that is still missing is not reported again.
    std::string st_reported_missing;
};

// One little-endian 32-bit value; false when it could not be written.
bool FileWriteInt(int32_t value, FILE* file);

// The settings object of the game, defined by the game's source unit.
extern CSettings g_settings;
