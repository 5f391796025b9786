/*
 * Turns comma-separated key tokens into bindings (a scan code plus Ctrl, Alt and Shift flags) and
 * keeps CInput's list of them. Each binding either drives one virtual key or runs an alias script
 * when its key goes down. A virtual key has at most one binding, rebound in place. A script
 * binding is appended only after the script account grants it, and its place is given back on
 * Reset. Only virtual-key bindings are written to and read from the settings file, as a count
 * followed by fixed 68-byte records.
 */
#include "shell/key_binding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/byte_io.h"
#include "platform/paths.h"
#include "script/script_charge.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

// Longer tokens are cut to 63 characters, so with the terminator they fit the kKeyNameSize buffer
// in ParseKey.
constexpr size_t kMaxTokenLength = kKeyNameSize - 1;
// Fixed width of a stored key name. With the 4-byte virtual-key index, each record in the file
// takes 68 bytes.
constexpr size_t kStoredKeySize = 64;

// On a short read the value is left untouched and the caller gets false.
bool ReadInt32(FILE* file, int32_t* value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4) return false;
    *value = platform::LoadI32(bytes);
    return true;
}

}  // namespace

// ---- CKeyBinding ----

void CKeyBinding::Reset() {
    i_vk = -1;
    u_dik = 0;
    b_shift = b_alt = b_control = false;
    i_arg = -1;
    // The script can only be killed through the host that loaded it, so a binding without a host
    // kills nothing.
    if (i_alias_script != -1 && p_script_host) p_script_host->Kill(i_alias_script);
    i_alias_script = -1;
    p_script_host = nullptr;
    // Only a binding that took a place gives one back. Clearing the flag keeps a second Reset,
    // such as the destructor's after ClearBindings, from giving twice.
    if (b_accounted) ScriptAccountGive(ScriptRow::KeyBindings);
    b_accounted = false;
}

// Modifier tokens only set flags. Any other token overwrites u_dik, so in "a,b" the key is b.
void CKeyBinding::ParseKey(const char* token) {
    if (!token) return;
    char text[kKeyNameSize];
    CopyText(text, sizeof text, token);
    if (platform::EqualNoCase(text, "control")) {
        b_control = true;
    } else if (platform::EqualNoCase(text, "shift")) {
        b_shift = true;
    } else if (platform::EqualNoCase(text, "alt")) {
        b_alt = true;
    } else if (platform::EqualNoCase(text, "nokey")) {
        u_dik = kNoKeyDik;
    } else if (platform::EqualNoCase(text, "none")) {
        // What GetKeyString writes for a key without a name reads back as no key, not as N.
        u_dik = 0;
    } else if (int named = DIKFromKeyName(text); named >= 0) {
        u_dik = static_cast<uint8_t>(named);
    } else {
        // A token missing from the name table counts by its first letter, lowercased: "W" and
        // "wheel" both give the code of 'w', 17. A first character with no code gives 0.
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        u_dik = DIKFromChar(first);
    }
}

// ParseKeys never clears earlier flags, so callers Reset first. For example, "control,shift,s"
// sets b_control and b_shift and u_dik 31. Empty tokens, as in "a,,b", are skipped.
bool CKeyBinding::ParseKeys(const char* keys) {
    if (!keys) return true;
    std::string token;
    for (const char* p = keys;; ++p) {
        if (*p == ',' || *p == 0) {
            if (!token.empty()) ParseKey(token.c_str());
            token.clear();
            if (*p == 0) break;
            continue;
        }
        // Characters past the limit are dropped, but the token still runs to the next comma.
        if (token.size() < kMaxTokenLength) token.push_back(*p);
    }
    return true;
}

void CKeyBinding::GetKeyString(char* out, size_t out_size) const {
    if (!out || out_size == 0) return;
    // Only the key is written, never its modifiers. A code with no name comes out as "none", which
    // ParseKey reads back as 0.
    if (!KeyNameFromDIK(out, u_dik, out_size)) CopyText(out, out_size, "none");
}

bool CKeyBinding::SetAliasScript(const char* file, CAliasScriptHost& host) {
    // Any earlier script is killed first. If the load fails, i_alias_script stays -1 and the
    // binding remains in the list without a script.
    if (i_alias_script != -1 && p_script_host) p_script_host->Kill(i_alias_script);
    p_script_host = &host;
    i_alias_script = host.Load(file);
    if (i_alias_script == -1) {
        LogMsg("Error binding alias to script %s.", file ? file : "");
        return false;
    }
    return true;
}

bool CKeyBinding::ModifiersHeld(const CInput& input) const {
    // A required modifier counts as held when either of its two codes is held. Modifiers the
    // binding does not ask for are not checked, so a plain "w" binding still acts while Shift is
    // down.
    if (b_control && !input.KeyHeld(29) && !input.KeyHeld(157)) return false;
    if (b_alt && !input.KeyHeld(56) && !input.KeyHeld(184)) return false;
    if (b_shift && !input.KeyHeld(42) && !input.KeyHeld(54)) return false;
    return true;
}

void CKeyBinding::Update(CInput& input) {
    const bool modifiers = ModifiersHeld(input);
    // The virtual key follows the key every step. The script runs only on the step the key went
    // down, so holding the key does not repeat it.
    if (i_vk != -1) input.SetVKState(i_vk, input.KeyHeld(u_dik) && modifiers);
    if (i_alias_script != -1 && p_script_host && input.KeyPressed(u_dik) && modifiers) {
        // The script may bind further keys: nothing of this binding is used after it runs.
        p_script_host->RunMain(i_alias_script);
    }
}

// ---- CInput's bindings ----

int32_t CInput::BindKeyToVK(const char* keys, int32_t vk) {
    // Virtual keys must be registered (InitBaseVKs or AddVK) before they can be bound.
    if (vk < 0 || static_cast<size_t>(vk) >= vkeys.size()) {
        LogError("Virtual key %d doesn't exist, can't bind %s to it.", vk, keys ? keys : "");
        return -1;
    }
    for (size_t i = 0; i < bindings.size(); ++i) {
        // Rebinding replaces rather than adds: binding "up" to FORWARD drops "w". Reset sets i_vk
        // to -1, so it is assigned again afterwards.
        if (bindings[i]->i_vk == vk) {
            bindings[i]->Reset();
            bindings[i]->ParseKeys(keys);
            bindings[i]->i_vk = vk;
            return static_cast<int32_t>(i);
        }
    }
    auto binding = std::make_unique<CKeyBinding>();
    binding->ParseKeys(keys);
    binding->i_vk = vk;
    bindings.push_back(std::move(binding));
    return static_cast<int32_t>(bindings.size() - 1);
}

int32_t CInput::SetVKBinding(const char* vk_name, const char* keys) {
    // FindVK already logs when no name matches. This adds a second error line.
    const int32_t vk = FindVK(vk_name);
    if (vk == -1) {
        LogError("Unable to find virtual key %s.", vk_name ? vk_name : "");
        return -1;
    }
    return BindKeyToVK(keys, vk);
}

bool CInput::TakeScriptBinding(const CKeyBinding& binding) {
    // The count is by key code, which includes modifiers, so "control,a" and "a" are counted
    // apart. The holder text reads, for example, "Key control,a".
    const uint32_t key = binding.KeyCode();
    int64_t same = 0;
    for (const auto& other : bindings)
        if (other->b_accounted && other->KeyCode() == key) ++same;
    char name[kKeyNameSize];
    binding.GetKeyString(name, sizeof name);
    char holder[kKeyNameSize + 48];
    std::snprintf(holder, sizeof holder, "Key %s%s%s%s", binding.b_control ? "control," : "",
                  binding.b_alt ? "alt," : "", binding.b_shift ? "shift," : "", name);
    bool said = std::find(v_keys_full_said.begin(), v_keys_full_said.end(), key) != v_keys_full_said.end();
    CScriptAccount* account = ScriptAccount();
    // With no account every binding is granted. The key's said flag is passed through so the
    // account reports a full key once, until its bindings are removed.
    const bool taken = !account || account->TakeEach(ScriptRow::KeyBindings, same, holder, &said);
    if (said && std::find(v_keys_full_said.begin(), v_keys_full_said.end(), key) == v_keys_full_said.end())
        v_keys_full_said.push_back(key);
    return taken;
}

int32_t CInput::BindKeyToScript(const char* keys, const char* file, int32_t arg) {
    auto binding = std::make_unique<CKeyBinding>();
    binding->i_arg = arg;
    binding->i_owner = i_binding_owner;
    binding->ParseKeys(keys);
    // The account is asked before the binding enters the list. On refusal no script is loaded and
    // the caller gets -1.
    if (!TakeScriptBinding(*binding)) return -1;
    // The binding is marked only when an account exists, so Reset gives back exactly what was
    // taken.
    binding->b_accounted = ScriptAccount() != nullptr;
    // The raw pointer is kept because the unique_ptr is moved into the vector on the next line.
    CKeyBinding* added = binding.get();
    bindings.push_back(std::move(binding));
    // A script that fails to load still leaves the binding in place, and its index is returned.
    added->SetAliasScript(file, p_alias_scripts ? *p_alias_scripts : EngineAliasScripts());
    return static_cast<int32_t>(bindings.size() - 1);
}

void CInput::GetVKKeyString(char* out, const char* vk_name, size_t out_size) {
    // The result is "BADVKEY" for an unknown name, the key of the first binding of that virtual
    // key, or "none" when it is unbound.
    if (!out || out_size == 0) return;
    const int32_t vk = FindVK(vk_name);
    if (vk == -1) {
        CopyText(out, out_size, "BADVKEY");
        return;
    }
    for (const auto& binding : bindings) {
        if (binding->i_vk == vk) {
            binding->GetKeyString(out, out_size);
            return;
        }
    }
    CopyText(out, out_size, "none");
}

void CInput::ClearBindings() {
    // Taken out first: a binding's reset may reach back into the input object.
    std::vector<std::unique_ptr<CKeyBinding>> old;
    old.swap(bindings);
    for (auto& binding : old) binding->Reset();
    // With the bindings gone, every key's said flag starts over.
    v_keys_full_said.clear();
}

size_t CInput::RemoveBindingsOf(int32_t owner) {
    // Taken out of the list first, as ClearBindings does: a reset kills a script.
    std::vector<std::unique_ptr<CKeyBinding>> ended;
    std::vector<std::unique_ptr<CKeyBinding>> kept;
    for (auto& binding : bindings) {
        // Only alias bindings of that owner end. Virtual-key bindings stay whoever made them, and
        // the kept ones keep their order, so indices after an ended one shift down.
        const bool ends = binding->i_vk == -1 && binding->i_owner == owner;
        (ends ? ended : kept).push_back(std::move(binding));
    }
    bindings.swap(kept);
    for (auto& binding : ended) {
        // A key refused before is said again when it fills again.
        std::erase(v_keys_full_said, binding->KeyCode());
        binding->Reset();
    }
    return ended.size();
}

void CInput::UpdateBindings() {
    // By index: an alias script may append bindings while this runs (or clear them). Only the
    // bindings there were when the pass began take part in it: one that binds its own key again
    // would otherwise find the new binding's key pressed in the same pass, and run it, and so on
    // without end. One press runs a binding once.
    const size_t count = bindings.size();
    // The bound is checked again on every pass because a script that clears the list shrinks it
    // mid-loop.
    for (size_t i = 0; i < count && i < bindings.size(); ++i) bindings[i]->Update(*this);
}

// START is left unbound here. BindEntryKeys binds it.
void CInput::SetDefaultBindings() {
    BindKeyToVK("w", kVKForward);
    BindKeyToVK("up", kVKForward2);
    BindKeyToVK("s", kVKBackward);
    BindKeyToVK("down", kVKBackward2);
    BindKeyToVK("a", kVKStrafeLeft);
    BindKeyToVK("d", kVKStrafeRight);
    BindKeyToVK("right", kVKRight);
    BindKeyToVK("left", kVKLeft);
    BindKeyToVK("space", kVKJump);
    BindKeyToVK("[", kVKAction1);
    BindKeyToVK("]", kVKAction2);
}

// Each call replaces that virtual key's binding. Afterwards "up" drives both FORWARD and FORWARD2,
// "down" both BACKWARD and BACKWARD2, and "s" only START.
void BindEntryKeys(CInput& input) {
    input.BindKeyToVK("up", kVKForward);
    input.BindKeyToVK("down", kVKBackward);
    input.BindKeyToVK("v", kVKAction2);
    input.BindKeyToVK("s", kVKStart);
}

bool CInput::WriteBindings(FILE* file) {
    if (!file) return false;
    int32_t count = 0;
    for (const auto& binding : bindings) {
        if (binding->i_vk != -1) ++count;
    }
    // Script bindings are counted out, since the count must match the records that follow.
    bool ok = FileWriteInt(count, file);
    for (const auto& binding : bindings) {
        if (binding->i_vk == -1) continue;
        char key[kStoredKeySize] = {};
        // The stored name has the key only, so a virtual key's modifiers are not kept through a
        // write and a read.
        GetVKKeyString(key, vkeys[static_cast<size_t>(binding->i_vk)].st_name, sizeof key);
        // A failed write does not stop the loop. The result is false if any write failed.
        ok = FileWriteInt(binding->i_vk, file) && ok;
        ok = std::fwrite(key, 1, sizeof key, file) == sizeof key && ok;
    }
    return ok;
}

bool CInput::ReadBindings(FILE* file) {
    if (!file) return false;
    int32_t count = 0;
    if (!ReadInt32(file, &count)) {
        LogError("Error reading key bindings.");
        return false;
    }
    // A count of zero or less is an empty block and leaves the bindings as they are.
    if (count < 1) return true;
    // A count the rest of the file cannot hold is no block: nothing is read or kept for it.
    const long at = std::ftell(file);
    long end = -1;
    if (at >= 0 && std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (end < at || std::fseek(file, at, SEEK_SET) != 0 ||
        uint64_t(count) > uint64_t(end - at) / (4 + kStoredKeySize)) {
        LogError("Error reading key bindings: %d bindings do not fit in the file.", count);
        return false;
    }
    std::vector<std::pair<int32_t, std::string>> entries;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t vk = 0;
        if (!ReadInt32(file, &vk)) {
            LogError("Error reading vk info");
            return false;
        }
        char key[kStoredKeySize];
        if (std::fread(key, 1, sizeof key, file) != sizeof key) {
            LogError("Error reading vkey info");
            return false;
        }
        // The name is terminated whatever the file holds.
        key[sizeof key - 1] = 0;
        entries.emplace_back(vk, key);
    }
    // Bindings are applied only after every record has been read. A record naming an unknown
    // virtual key is logged and skipped, and the rest still apply.
    for (const auto& [vk, key] : entries) {
        if (vk < 0 || static_cast<size_t>(vk) >= vkeys.size()) {
            LogError("Skipping the binding of %s to virtual key %d, which doesn't exist.",
                     key.c_str(), vk);
            continue;
        }
        BindKeyToVK(key.c_str(), vk);
    }
    return true;
}
