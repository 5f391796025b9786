/*
 * Implements the script value cell: the type tag in i_type, an int or a float's bits in i_value,
 * and, for strings and vector3s, data reached through p_data. p_data points either into the inline
 * union or at a heap buffer, and i_capacity being nonzero is the only sign that it owns heap
 * memory. References (VAR_DYNAMIC) keep a script and variable number and are followed through the
 * engine's resolver before set, modify and compare do their work. ToString gives a value's text
 * form, and Save and SavedSize write the record for the variable file.
 */
#include "script/script_var.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/byte_io.h"
#include "script/script_text.h"
#include "shell/log.h"

// Defined by the engine, which owns the scripts that references name. The quiet form logs
// nothing for a reference that names nothing.
CScriptVarBase* ScriptResolveReference(int32_t script, int32_t var);
CScriptVarBase* ScriptFindReferenced(int32_t script, int32_t var);
// Writes the line for a string cut to the longest a script string may be (once per engine).
void ScriptReportTextCut();

namespace {

// A float value's bits are kept in i_value. These two copy the bits in and out with memcpy, so the
// bits are reused as they are and no numeric conversion happens.
float BitsToFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t FloatToBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Returned by GetVector for any value that is not a vector3, and used by SetValue when it gets no
// data.
const float kZeroVector[3] = {0, 0, 0};

bool IsNumeric(int type) { return type == VAR_INT || type == VAR_FLOAT; }

}  // namespace

const char* GetVarTypeName(int type) {
    switch (type) {
    case VAR_NONE: return "none";
    case VAR_INT: return "int";
    case VAR_FLOAT: return "float";
    case VAR_WCHAR: return "wchar";
    case VAR_DYNAMIC: return "dynamic";
    case VAR_WAIT: return "wait";
    case VAR_VECTOR3: return "vector3";
    default: return "unknown";
    }
}

// Frees only a heap text buffer. Inline data needs no release.
CScriptVarBase::~CScriptVarBase() { FreeData(); }

// Frees only when i_capacity says p_data is heap memory, because p_data may point into
// inline_data. p_data is left null, so every caller must point it again before reading.
void CScriptVarBase::FreeData() {
    if (i_capacity) std::free(p_data);
    i_capacity = 0;
    p_data = nullptr;
}

// i_value and i_ref_var are left as they were; only the data pointer, the reference and the type
// are reset.
void CScriptVarBase::SetType(int type) {
    FreeData();
    i_type = type;
    p_ref = nullptr;
    // A string always has text and a vector3 always has its floats, so nothing that reads one
    // meets a missing buffer (a vector3 passed to a native included).
    if (type == VAR_WCHAR) {
        inline_data.units[0] = 0;
        p_data = inline_data.units;
    } else if (type == VAR_VECTOR3) {
        inline_data.floats[0] = inline_data.floats[1] = inline_data.floats[2] = 0;
        p_data = inline_data.floats;
    }
}

// Text of up to 15 units goes inline. For example, length 10 needs 11 units with the terminator,
// which fits in 16. Length 20 needs 21 units, so a heap buffer of at least 21 is reused, or a new
// one is allocated.
void CScriptVarBase::SetText(const char16_t* text, size_t length) {
    if (i_type != VAR_WCHAR) SetType(VAR_WCHAR);
    // The cut goes through ScriptCutLength, so a surrogate pair is never split at the limit.
    if (length > kScriptMaxTextUnits) {
        length = ScriptCutLength(text, length, kScriptMaxTextUnits);
        ScriptReportTextCut();
    }
    const size_t needed = length + 1;
    char16_t* dest;
    if (needed <= kInlineUnits) {
        // Copy first when the text is our own heap buffer (a value set from itself).
        if (i_capacity) {
            // text may lie inside the heap buffer that FreeData is about to release, so it is
            // saved first.
            char16_t tmp[kInlineUnits];
            std::memcpy(tmp, text, length * sizeof(char16_t));
            FreeData();
            std::memcpy(inline_data.units, tmp, length * sizeof(char16_t));
        } else {
            // memmove, because text may be this value's own inline units.
            std::memmove(inline_data.units, text, length * sizeof(char16_t));
        }
        inline_data.units[length] = 0;
        p_data = inline_data.units;
        return;
    }
    if (i_capacity >= needed) {
        dest = static_cast<char16_t*>(p_data);
        // The source may lie inside this very buffer, so the copy must allow overlap.
        std::memmove(dest, text, length * sizeof(char16_t));
    } else {
        // The copy is made before FreeData, because text may still point into the old buffer.
        dest = static_cast<char16_t*>(std::malloc(needed * sizeof(char16_t)));
        // When allocation fails, the value stays a string but its text is empty.
        if (!dest) {
            LogError("Out of memory for a script string of %u units.", unsigned(needed));
            FreeData();
            inline_data.units[0] = 0;
            p_data = inline_data.units;
            return;
        }
        std::memcpy(dest, text, length * sizeof(char16_t));
        FreeData();
        p_data = dest;
        i_capacity = uint32_t(needed);
    }
    dest[length] = 0;
}

// A heap buffer changes owner without a copy. Inline data is copied, because pointing at the other
// value's union would leave p_data on memory that is not ours.
void CScriptVarBase::TakeFrom(CScriptVarBase& other) {
    if (&other == this) return;
    Clear();
    i_type = other.i_type;
    i_value = other.i_value;
    i_ref_var = other.i_ref_var;
    p_ref = other.p_ref;
    if (other.i_capacity) {
        p_data = other.p_data;
        i_capacity = other.i_capacity;
        other.i_capacity = 0;
        other.p_data = nullptr;
    } else if (other.p_data) {
        // Inline data: the copy points at its own.
        std::memcpy(&inline_data, &other.inline_data, sizeof inline_data);
        p_data = i_type == VAR_VECTOR3 ? static_cast<void*>(inline_data.floats) : static_cast<void*>(inline_data.units);
    }
    // other.i_capacity was zeroed above, so this Clear does not free the buffer that was just
    // taken.
    other.Clear();
    other.i_value = 0;
    other.i_ref_var = 0;
}

void CScriptVarBase::SetVector(float x, float y, float z) {
    if (i_type != VAR_VECTOR3) SetType(VAR_VECTOR3);
    Floats()[0] = x;
    Floats()[1] = y;
    Floats()[2] = z;
}

// For numbers, a is the value (a float's bits for VAR_FLOAT). For a reference, a is the script and
// b the variable. data is the text or the three floats, and null gives "" or (0, 0, 0).
void CScriptVarBase::SetValue(int type, int32_t a, int32_t b, const void* data) {
    switch (type) {
    case VAR_INT:
    case VAR_WAIT:
    case VAR_FLOAT:
        SetType(type);
        i_value = a;
        break;
    case VAR_DYNAMIC:
        SetType(type);
        i_value = a;
        i_ref_var = b;
        p_ref = ScriptFindReferenced(a, b);
        break;
    case VAR_WCHAR: {
        const char16_t* text = static_cast<const char16_t*>(data);
        if (!text) text = u"";
        SetText(text, ScriptTextLength(text));
        break;
    }
    case VAR_VECTOR3: {
        const float* f = data ? static_cast<const float*>(data) : kZeroVector;
        SetVector(f[0], f[1], f[2]);
        break;
    }
    default:
        SetType(type);
        break;
    }
}

int32_t CScriptVarBase::FloatValueToInt() const { return ScriptFloatToInt(BitsToFloat(i_value)); }

// An int is converted. Every other type has its i_value bits read as a float.
float CScriptVarBase::GetFloat() const {
    if (i_type == VAR_INT) return float(i_value);
    return BitsToFloat(i_value);
}

// The type is kept. A float value stores the converted bits, so SetInt(3) on a float makes it
// 3.0f.
void CScriptVarBase::SetInt(int32_t v) {
    if (i_type == VAR_FLOAT)
        i_value = FloatToBits(float(v));
    else
        i_value = v;
}

// An int target is truncated toward zero: 2.7 gives 2, -2.7 gives -2, and NaN gives INT_MIN.
void CScriptVarBase::SetFloat(float f) {
    if (i_type == VAR_INT)
        i_value = ScriptFloatToInt(f);
    else
        i_value = FloatToBits(f);
}

const char16_t* CScriptVarBase::GetText() const {
    const char16_t* text = GetWString();
    return text ? text : u"";
}

const float* CScriptVarBase::GetVector() const {
    return i_type == VAR_VECTOR3 ? Floats() : kZeroVector;
}

CScriptVarBase* CScriptVarBase::Resolve() {
    CScriptVarBase* v = this;
    // References are made only to script variables, which are never references themselves; the
    // bound keeps a damaged chain from looping.
    for (int hops = 0; v && v->i_type == VAR_DYNAMIC; ++hops) {
        // After 16 reference hops the chain counts as broken and the result is null, as for a
        // reference that names nothing.
        if (hops == 16) return nullptr;
        v = v->p_ref ? v->p_ref : ScriptResolveReference(v->i_value, v->i_ref_var);
    }
    return v;
}

// Follows only one level, so a reference to a reference reports VAR_DYNAMIC.
int CScriptVarBase::GetResolvedType() const {
    if (i_type != VAR_DYNAMIC) return i_type;
    const CScriptVarBase* v = p_ref ? p_ref : ScriptResolveReference(i_value, i_ref_var);
    return v ? v->i_type : VAR_NONE;
}

// The target keeps its type and the source is converted to it. An int 3 set into a float target
// stores 3.0f, and a float 2.9 set into an int target stores 2. Any pair that is not handled logs
// an error and leaves the target unchanged.
void CScriptVarBase::SetFrom(const CScriptVarBase& source_in) {
    CScriptVarBase* t = Resolve();
    const CScriptVarBase* s = source_in.Resolve();
    if (!t || !s) return;
    const int tt = t->i_type;
    const int st = s->i_type;
    if (tt == st && (tt == VAR_INT || tt == VAR_FLOAT)) {
        t->i_value = s->i_value;
    } else if (tt == VAR_WCHAR && st == VAR_WCHAR) {
        // Setting a string from itself is skipped.
        if (t != s) {
            const char16_t* text = s->GetText();
            t->SetText(text, ScriptTextLength(text));
        }
    } else if (tt == VAR_FLOAT && st == VAR_INT) {
        t->i_value = FloatToBits(float(s->i_value));
    } else if (tt == VAR_INT && st == VAR_FLOAT) {
        t->i_value = ScriptFloatToInt(BitsToFloat(s->i_value));
    } else if (tt == VAR_VECTOR3 && st == VAR_VECTOR3) {
        const float* f = s->Floats();
        t->SetVector(f[0], f[1], f[2]);
    } else if (tt == VAR_VECTOR3 && (st == VAR_NONE || st == VAR_INT || st == VAR_FLOAT || st == VAR_WAIT)) {
        t->SetVector(0, 0, 0);
    } else {
        LogError("Don't know how to SET %s to a %s.", GetVarTypeName(tt), GetVarTypeName(st));
    }
}

namespace {

// Signed 32-bit arithmetic that wraps as two's complement; false for a quotient that has no
// value (a zero divisor, INT_MIN / -1).
bool IntOp(int32_t a, int32_t b, int op, int32_t* out) {
    // The arithmetic is done in unsigned so that overflow wraps instead of being undefined:
    // INT_MAX + 1 gives INT_MIN. Op 4 adds, 5 subtracts, 7 multiplies and 6 divides.
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (op) {
    case 4: *out = int32_t(ua + ub); return true;
    case 5: *out = int32_t(ua - ub); return true;
    case 7: *out = int32_t(ua * ub); return true;
    case 6:
        // Integer division truncates toward zero, so -7 / 2 gives -3.
        if (b == 0 || (a == INT_MIN && b == -1)) return false;
        *out = a / b;
        return true;
    }
    return false;
}

}  // namespace

void CScriptVarBase::Modify(const CScriptVarBase& operand_in, int op) {
    CScriptVarBase* t = Resolve();
    const CScriptVarBase* o = operand_in.Resolve();
    if (!t || !o) return;
    const int tt = t->i_type;
    const int ot = o->i_type;
    const bool arithmetic = op == 4 || op == 5 || op == 6 || op == 7;
    if (tt == VAR_VECTOR3 && ot == VAR_VECTOR3) {
        if (op != 4 && op != 5) {
            LogError("Error with op %d dealing with vector3.", op);
            return;
        }
        // Subtraction is addition with the operand's components negated.
        const float sign = op == 4 ? 1.0f : -1.0f;
        float* a = t->Floats();
        const float* b = o->Floats();
        for (int k = 0; k < 3; ++k) a[k] += sign * b[k];
        return;
    }
    if (tt == VAR_INT && IsNumeric(ot)) {
        if (!arithmetic) {
            LogError(ot == VAR_INT ? "Error with op %d dealing with ints." : "Error with op %d dealing with ints and floats", op);
            return;
        }
        const int32_t b = ot == VAR_INT ? o->i_value : ScriptFloatToInt(BitsToFloat(o->i_value));
        int32_t result;
        if (!IntOp(t->i_value, b, op, &result)) {
            LogError("Can't divide the int %d by %d; the value stays.", t->i_value, b);
            return;
        }
        t->i_value = result;
        return;
    }
    if (tt == VAR_FLOAT && IsNumeric(ot)) {
        if (!arithmetic) {
            LogError(ot == VAR_FLOAT ? "Error with op %d dealing with floats." : "Error with op %d dealing with floats and ints", op);
            return;
        }
        const float a = BitsToFloat(t->i_value);
        const float b = ot == VAR_FLOAT ? BitsToFloat(o->i_value) : float(o->i_value);
        float result = 0;
        switch (op) {
        case 4: result = a + b; break;
        case 5: result = a - b; break;
        case 7: result = a * b; break;
        case 6: result = a / b; break;  // by zero: the IEEE infinity or NaN
        }
        t->i_value = FloatToBits(result);
        return;
    }
    LogError("Don't know how to modify %s with %s.", GetVarTypeName(tt), GetVarTypeName(ot));
}

namespace {

// Ops 8 to 13 map to ==, !=, >, <, <= and >=. Any other op gives false.
template <typename T>
bool CompareValues(T a, T b, int op) {
    switch (op) {
    case 8: return a == b;
    case 9: return a != b;
    case 10: return a > b;
    case 11: return a < b;
    case 12: return a <= b;
    case 13: return a >= b;
    }
    return false;
}

}  // namespace

// Int against int is compared exactly. A mixed pair is compared as floats, so the int 16777217
// equals 16777216.0f.
bool CScriptVarBase::Compare(const CScriptVarBase& right_in, int op) const {
    if (op < 8 || op > 13) return false;
    const CScriptVarBase* l = Resolve();
    const CScriptVarBase* r = right_in.Resolve();
    if (!l || !r) return false;
    const int lt = l->i_type;
    const int rt = r->i_type;
    if (lt == VAR_INT && rt == VAR_INT) return CompareValues(l->i_value, r->i_value, op);
    if (IsNumeric(lt) && IsNumeric(rt)) return CompareValues(l->GetFloat(), r->GetFloat(), op);
    if (lt == VAR_WCHAR && rt == VAR_WCHAR) {
        if (op == 8) return ScriptTextEqual(l->GetText(), r->GetText());
        if (op == 9) return !ScriptTextEqual(l->GetText(), r->GetText());
        // Ordering compares the lengths of the texts, never their contents.
        return CompareValues(ScriptTextLength(l->GetText()), ScriptTextLength(r->GetText()), op);
    }
    LogError("Don't know how to compare %s to a %s in IF statement.", GetVarTypeName(lt), GetVarTypeName(rt));
    return false;
}

// The value's own type is used and no reference is followed. Nothing is appended for a type
// without a text form, and 0 is returned.
int CScriptVarBase::ToString(std::u16string& out) const {
    const size_t before = out.size();
    switch (i_type) {
    case VAR_INT: ScriptAppendInt(out, i_value); break;
    case VAR_FLOAT: ScriptAppendFixed(out, BitsToFloat(i_value), 6); break;
    case VAR_WCHAR: out.append(GetText()); break;
    // Gives a form like "X: 1.0000 Y: 2.5000 Z: 0.0000", with four decimals for each component.
    case VAR_VECTOR3: {
        const float* f = Floats();
        ScriptAppendAscii(out, "X: ");
        ScriptAppendFixed(out, f[0], 4);
        ScriptAppendAscii(out, " Y: ");
        ScriptAppendFixed(out, f[1], 4);
        ScriptAppendAscii(out, " Z: ");
        ScriptAppendFixed(out, f[2], 4);
        break;
    }
    default:
        LogError("Don't know how to convert a token of var type %s into a string.", GetVarTypeName(i_type));
        return 0;
    }
    return int(out.size() - before);
}

// The header is the 4-byte type and the 32-byte name. A string adds a 4-byte unit count and 2
// bytes per unit, the terminator included, so "abc" takes 36 + 4 + 8 = 48 bytes.
size_t CScriptVar::SavedSize() const {
    constexpr size_t kHeader = 4 + 32;
    switch (i_type) {
    case VAR_INT:
    case VAR_FLOAT: return kHeader + 4;
    case VAR_WCHAR: return kHeader + 4 + 2 * (ScriptTextLength(GetText()) + 1);
    case VAR_VECTOR3: return kHeader + 12;
    default: return 0;
    }
}

// The whole record is built in memory and written with a single fwrite. A short write returns
// false.
bool CScriptVar::Save(FILE* file) const {
    if (i_type != VAR_INT && i_type != VAR_FLOAT && i_type != VAR_WCHAR && i_type != VAR_VECTOR3) return false;
    std::string bytes(36, '\0');
    platform::StoreU32(reinterpret_cast<uint8_t*>(&bytes[0]), uint32_t(i_type));
    std::memcpy(&bytes[4], st_name, 32);
    uint8_t word[4];
    auto put = [&](uint32_t v) {
        platform::StoreU32(word, v);
        bytes.append(reinterpret_cast<const char*>(word), 4);
    };
    switch (i_type) {
    case VAR_INT:
    case VAR_FLOAT: put(uint32_t(i_value)); break;
    case VAR_WCHAR: {
        const char16_t* text = GetText();
        const size_t n = ScriptTextLength(text) + 1;
        put(uint32_t(n));
        const size_t at = bytes.size();
        bytes.resize(at + 2 * n);
        // The terminating 0 is written too, matching the count n stored before it.
        for (size_t k = 0; k < n; ++k) platform::StoreU16(reinterpret_cast<uint8_t*>(&bytes[at + 2 * k]), text[k]);
        break;
    }
    case VAR_VECTOR3:
        for (int k = 0; k < 3; ++k) put(uint32_t(FloatToBits(Floats()[k])));
        break;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}
