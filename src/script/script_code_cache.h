#pragma once
// The code parsed from script files that scripts run now, by where each file was read: a file
// loaded again, unchanged, for a script like the one it was parsed into, is run from the code
// already parsed. The cache only watches: the code goes when the last script running it does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CScript;
class CScriptCode;

class CScriptCodeCache {
public:
    // The code parsed from this text read from this source into a script that held the
    // variables the script holds now (names and types, in order); null when there is none.
    std::shared_ptr<CScriptCode> Find(const std::string& source, const uint8_t* text, size_t size,
                                      const CScript& script);
    // Offers the code of a script just parsed to the scripts loaded from the same file later.
    void Keep(const std::shared_ptr<CScriptCode>& code);
    // The codes some script still runs.
    size_t LiveCount() const;
    void Clear() { m_codes.clear(); }

private:
    void DropUnused();
    std::unordered_multimap<std::string, std::weak_ptr<CScriptCode>> m_codes;
};
