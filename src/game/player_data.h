#pragma once
// The player's standing (money, reputation) and the description of a saved game, and the save
// file: this record, size-prefixed, followed by the variables of the global script.
#include <cstddef>
#include <cstdint>

class CPlayerData {
public:
    static constexpr int32_t kRecordSize = 268;
    static constexpr int32_t kDescriptionSize = 256;
    static constexpr int32_t kMaxMoney = 2000000000;
    // The largest save file, for the saver and the loader alike: what the game writes it can
    // read back. A save is the record and a few hundred variables, kilobytes; this leaves room
    // for hundreds of strings of the longest a script string may be.
    static constexpr size_t kMaxFileSize = size_t(64) << 20;

    // What the saves of one run of the game may write: a save is kilobytes and a game has a few
    // slots, so this is room for ten thousand saves and hundreds of slots, while a script saving
    // in a loop stops after two saves of the largest size instead of filling the disk.
    static constexpr uint64_t kMaxSaveBytesPerRun = uint64_t(128) << 20;
    static constexpr int32_t kMaxNewSaveFilesPerRun = 256;

    CPlayerData();

    void ModMoney(int32_t delta);
    void ModReputation(float delta);
    // Money of the amount given, kept within 0 and kMaxMoney.
    void KeepMoneyBounds(int64_t money);
    // Cut to 255 characters; the rest of the field is zero.
    void SetDescription(const char* text);

    // The record and script 0's variables. The file is written beside the old one under a name of
    // its own and renamed over it only once it reads back whole, so a failed or cut-off save
    // keeps the previous one. A save makes a new file or replaces an earlier save, never another
    // file, and never writes through a link. A save larger than kMaxFileSize is refused with a
    // line, and the earlier save stays as it was; so is one past what a run may write.
    bool Save(const char* path);
    // The live record and script 0's variables change only when the whole file is accepted.
    bool Load(const char* path);
    // The stored description without touching the live record: "Empty" for a missing file, ""
    // for one that holds no whole record. out holds at least kDescriptionSize characters.
    static bool ReadSaveDescription(char* out, const char* path);

    // The 268 bytes as the file stores them, and back.
    void Encode(uint8_t* out) const;
    void Decode(const uint8_t* in);

    float f_one = 1.0f;
    float f_reputation = 0.0f;
    int32_t i_money = 1;
    char st_description[kDescriptionSize] = {};

    // The saves written by this run (never stored): their bytes and the files they made anew.
    uint64_t u_save_bytes_written = 0;
    int32_t i_save_files_made = 0;
    bool b_save_bound_logged = false;

private:
    // Whether a save of `bytes`, to a new file or not, stays within this run's bounds; one line
    // the first time it does not.
    bool FitsTheRunsBounds(const char* path, size_t bytes, bool new_file);
};

// A file name from a script: relative, without "..", so it stays inside the game's directory.
// False (logged with the function's name) otherwise.
bool CheckGamePath(const char* path, const char* who);
