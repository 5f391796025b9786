/*
 * Holds weak references to shared parsed code, keyed by source, so one source can hold several
 * codes. A script loaded with the same text, and holding the same variables as before that parse,
 * reuses the code. Find and Keep each first sweep out entries no script still holds.
 */
#include "script/script_code_cache.h"

#include <cstring>

#include "script/script.h"

namespace {

// The script must hold exactly u_vars_before variables, with the same names and types in the same
// order, because the code's ops refer to variables by index.
bool SameVarsBefore(const CScriptCode& code, const CScript& script) {
    if (script.v_vars.size() != code.u_vars_before) return false;
    for (size_t k = 0; k < code.u_vars_before; ++k) {
        const CScriptVar& var = *script.v_vars[k];
        const CScriptCode::VarDecl& decl = code.v_vars[k];
        if (var.i_type != decl.i_type || std::strcmp(var.st_name, decl.st_name) != 0) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<CScriptCode> CScriptCodeCache::Find(const std::string& source, const uint8_t* text, size_t size,
                                                    const CScript& script) {
    DropUnused();
    auto [begin, end] = m_codes.equal_range(source);
    for (auto it = begin; it != end; ++it) {
        std::shared_ptr<CScriptCode> code = it->second.lock();
        if (!code || code->v_text.size() != size || !SameVarsBefore(*code, script)) continue;
        // Empty texts match without memcmp, whose data pointers may then be null.
        if (size == 0 || std::memcmp(code->v_text.data(), text, size) == 0) return code;
    }
    return nullptr;
}

void CScriptCodeCache::Keep(const std::shared_ptr<CScriptCode>& code) {
    DropUnused();
    m_codes.emplace(code->st_source, code);
}

// Entries are counted without erasing them, because the method is const.
size_t CScriptCodeCache::LiveCount() const {
    size_t live = 0;
    for (const auto& entry : m_codes)
        if (!entry.second.expired()) ++live;
    return live;
}

void CScriptCodeCache::DropUnused() {
    // erase returns the next entry, so the loop moves on without using an erased iterator.
    for (auto it = m_codes.begin(); it != m_codes.end();)
        it = it->second.expired() ? m_codes.erase(it) : std::next(it);
}
