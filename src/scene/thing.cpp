/*
 * Default behaviour of the base thing: empty step, draw and device hooks, a kill handler gated by
 * pause level, a bounded name copy, and a sort-level setter that flags re-insertion.
 */
#include "scene/thing.h"

#include <cstring>

#include "shell/app_context.h"

CThing::CThing() : i_pause_level(g_app.i_pause_level) {}

CThing::~CThing() = default;

void CThing::SetPauseLevel(int level) { i_pause_level = level; }
void CThing::Think() {}
void CThing::Render() {}
void CThing::OnDeviceRestored() {}
void CThing::OnDeviceCreated() {}
void CThing::OnDeviceDestroyed() {}
void CThing::OnDeviceLost() {}

void CThing::HandleMessage(int* msg, void* /*param*/) {
    if (msg && *msg == kMsgKill && g_app.i_pause_level >= i_pause_level) b_kill = 1;
}

const char* CThing::GetName() { return st_name; }

void CThing::SetName(const char* name) {
    if (!name) name = "";
    // At most 31 characters are copied, so the terminator always lands inside the 32-byte buffer.
    size_t length = strnlen(name, kMaxName);
    memcpy(st_name, name, length);
    st_name[length] = '\0';
}

void CThing::SetSortLevel(int level) {
    if (level == i_sort_level) return;
    i_sort_level = level;
    b_resort = 1;
}
