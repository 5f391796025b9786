#pragma once
// The description of one mod directory, from its "mod_info.txt".
#include "shell/text_parse.h"

class CModInfo {
public:
    CModInfo();
    // Reads "<dir>\mod_info.txt"; false when it cannot be opened.
    bool Load(const char* dir);

    // A mod's information file is a few lines: its name and little more.
    static constexpr uint32_t kMaxFileBytes = 64u * 1024u;

    char st_mod_name[256];
    char st_mod_dir[256];
    CTextParse parser{kMaxFileBytes};
};
