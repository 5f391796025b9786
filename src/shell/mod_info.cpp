#include "shell/mod_info.h"

#include "shell/file_helpers.h"

CModInfo::CModInfo() {
    CopyText(st_mod_name, sizeof st_mod_name, "(no mod_name in mod_info.txt?)");
    st_mod_dir[0] = 0;
}
