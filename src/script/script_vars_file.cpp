// Reading the variable file (the variables of a script saved after the player record). The
// whole block is checked before anything changes: a damaged or hostile file is refused with a
// log line and the script keeps its variables.
#include "script/script_vars_file.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "script/script.h"
#include "script/script_text.h"
#include "shell/log.h"

namespace {

constexpr uint32_t kEndValue = 1000;

struct VarRecord {
    uint32_t type = 0;
    char name[32] = {};
    uint32_t word = 0;  // int or float bits
    float vec[3] = {0, 0, 0};
    std::u16string text;
};

// A refused block is logged for the loader and passes in silence for a caller that only asks.
bool Refuse(bool report, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(bool report, const char* format, ...) {
    if (!report) return false;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogError("%s", text);
    return false;
}

// Parses the records; on success `used` is the byte count consumed (the end value included).
bool ParseRecords(const std::vector<uint8_t>& data, std::vector<VarRecord>& records, size_t* used, bool report) {
    size_t pos = 0;
    const size_t size = data.size();
    for (int number = 1;; ++number) {
        if (pos == size) break;  // the end of the file ends the block too
        if (size - pos < 4)
            return Refuse(report, "Variable file: record %d is cut short; the variables are not loaded.", number);
        VarRecord rec;
        rec.type = platform::LoadU32(&data[pos]);
        pos += 4;
        if (rec.type == kEndValue) break;
        if (rec.type != 1 && rec.type != 2 && rec.type != 3 && rec.type != 6)
            return Refuse(report, "Variable file: record %d has the type %u; the variables are not loaded.", number,
                          rec.type);
        if (size - pos < 32)
            return Refuse(report, "Variable file: record %d is cut short; the variables are not loaded.", number);
        std::memcpy(rec.name, &data[pos], 32);
        pos += 32;
        if (!std::memchr(rec.name, 0, 32))
            return Refuse(report, "Variable file: the name of record %d has no end; the variables are not loaded.",
                          number);
        size_t value_size = rec.type == 6 ? 12 : 4;
        if (size - pos < value_size)
            return Refuse(report, "Variable file: record %d (%s) is cut short; the variables are not loaded.", number,
                          rec.name);
        if (rec.type == 6) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t bits = platform::LoadU32(&data[pos + 4 * size_t(k)]);
                std::memcpy(&rec.vec[k], &bits, 4);
            }
        } else {
            rec.word = platform::LoadU32(&data[pos]);
        }
        pos += value_size;
        if (rec.type == 3) {
            const int32_t n = int32_t(rec.word);
            if (n < 0 || size_t(n) > (size - pos) / 2)
                return Refuse(report, "Variable file: record %d (%s) claims %d text units; the variables are not loaded.",
                              number, rec.name, n);
            // The text ends at its first NUL, or after its n units when it has none. A unit past
            // the longest a string may hold is not kept (LoadVars cuts the text to it).
            bool ended = false;
            for (int32_t k = 0; k < n; ++k) {
                const char16_t unit = char16_t(data[pos] | data[pos + 1] << 8);
                pos += 2;
                ended = ended || unit == 0 || rec.text.size() > kScriptMaxTextUnits;
                if (!ended) rec.text.push_back(unit);
            }
        }
        records.push_back(std::move(rec));
    }
    *used = pos;
    return true;
}

bool Compatible(int var_type, uint32_t record_type) {
    const bool numeric_var = var_type == VAR_INT || var_type == VAR_FLOAT;
    if (record_type == 1 || record_type == 2) return numeric_var;
    return var_type == int(record_type);
}

}  // namespace

bool CScript::LoadVars(FILE* file) {
    if (!file) return false;
    const long start = std::ftell(file);
    std::vector<uint8_t> data;
    if (!platform::ReadRestOfFile(file, SIZE_MAX, &data)) {
        LogError("Variable file: read error; the variables are not loaded.");
        return false;
    }
    std::vector<VarRecord> records;
    size_t used = 0;
    if (!ParseRecords(data, records, &used, true)) return false;
    // Leave the file just after the block, as a reader that went record by record would.
    if (start >= 0) std::fseek(file, start + long(used), SEEK_SET);

    for (const VarRecord& rec : records) {
        int index = FindVar(rec.name);
        if (index == -1) index = AddVar(rec.name, int(rec.type));
        CScriptVar* var = GetVar(index);
        if (!var) continue;
        if (!Compatible(var->i_type, rec.type)) {
            LogError("Variable file: %s is a %s here, the file holds a %s; it is skipped.", var->st_name,
                     GetVarTypeName(var->i_type), GetVarTypeName(int(rec.type)));
            continue;
        }
        switch (rec.type) {
        case 1: var->SetInt(int32_t(rec.word)); break;
        case 2: {
            float f;
            std::memcpy(&f, &rec.word, 4);
            var->SetFloat(f);
            break;
        }
        case 3: {
            size_t length = rec.text.size();
            if (length > kScriptMaxTextUnits) {
                length = ScriptCutLength(rec.text.data(), length, kScriptMaxTextUnits);
                LogError("Variable file: the string %s is cut to %u characters, the longest a script string may be.",
                         var->st_name, kScriptMaxTextUnits);
            }
            var->SetText(rec.text.data(), length);
            break;
        }
        case 6: var->SetVector(rec.vec[0], rec.vec[1], rec.vec[2]); break;
        }
    }
    return true;
}

bool HoldsVariableFile(FILE* file) {
    std::vector<uint8_t> data;
    std::vector<VarRecord> records;
    size_t used = 0;
    return file && platform::ReadRestOfFile(file, SIZE_MAX, &data) && ParseRecords(data, records, &used, false);
}
