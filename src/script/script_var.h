#pragma once
// The values of the script language: a small typed cell (int, float, UTF-16 string, vector3,
// wait, or a reference to a script variable) and the named variable of a script.
#include <cstdint>
#include <cstdio>
#include <string>

enum ScriptVarType : int32_t {
    VAR_NONE = 0,
    VAR_INT = 1,
    VAR_FLOAT = 2,
    VAR_WCHAR = 3,
    VAR_DYNAMIC = 4,
    VAR_WAIT = 5,
    VAR_VECTOR3 = 6,
};

const char* GetVarTypeName(int type);

// The script a reference or a call names when it names the running script's own variable or
// function: the scripts that share one parse each run it with their own.
constexpr int32_t kScriptSelf = -2;

// The longest text a script string holds, in UTF-16 units. A dialog's text or a saved
// description is a few hundred characters; this leaves room for whole pages while a string
// that keeps doubling itself stops at 128 KiB. Longer text is cut to it (see SetText).
constexpr uint32_t kScriptMaxTextUnits = 65535;

class CScriptVarBase {
public:
    CScriptVarBase() = default;
    virtual ~CScriptVarBase();
    CScriptVarBase(const CScriptVarBase&) = delete;
    CScriptVarBase& operator=(const CScriptVarBase&) = delete;

    void SetType(int type);
    void SetValue(int type, int32_t a = 0, int32_t b = 0, const void* data = nullptr);
    // Inline for the ints handlers read most; a float is converted out of line.
    int32_t GetInt() const { return i_type == VAR_FLOAT ? FloatValueToInt() : i_value; }
    float GetFloat() const;
    void SetInt(int32_t v);
    void SetFloat(float f);
    // The text of a string value; null for any other type.
    const char16_t* GetWString() const { return i_type == VAR_WCHAR ? static_cast<const char16_t*>(p_data) : nullptr; }
    // For handlers: the text, or "" when the value is not a string.
    const char16_t* GetText() const;
    // For handlers: the three floats, or (0, 0, 0) when the value is not a vector3.
    const float* GetVector() const;
    int GetResolvedType() const;

    // Statement operations; both sides follow references first.
    void SetFrom(const CScriptVarBase& source);
    void Modify(const CScriptVarBase& operand, int op);
    bool Compare(const CScriptVarBase& right, int op) const;
    // Appends the text form to out; the number of units appended.
    int ToString(std::u16string& out) const;

    // Replaces the text of a string value (or makes the value a string) with length units;
    // text beyond kScriptMaxTextUnits is cut off, with one line in errors.txt.
    void SetText(const char16_t* text, size_t length);
    void SetVector(float x, float y, float z);
    // Resets to type none, freeing any data (SetType(VAR_NONE), kept inline: every call record
    // is cleared this way after each call).
    void Clear() {
        if (i_capacity) FreeData();
        p_data = nullptr;
        i_type = VAR_NONE;
        p_ref = nullptr;
    }
    // SetValue for an int, a float's bits or a wait, inline for the results natives return.
    void SetNumber(int type, int32_t value) {
        Clear();
        i_type = type;
        i_value = value;
    }

    // Takes other's type and value, leaving other of type none; this value is given up first.
    void TakeFrom(CScriptVarBase& other);

    // The value a reference names (as many levels as there are), itself for any other value;
    // null for a reference to a script or variable that does not exist.
    CScriptVarBase* Resolve();
    const CScriptVarBase* Resolve() const { return const_cast<CScriptVarBase*>(this)->Resolve(); }
    // The interpreter's path: one level through the remembered variable, else Resolve.
    CScriptVarBase* FastResolve() {
        if (i_type != VAR_DYNAMIC) return this;
        if (p_ref && p_ref->i_type != VAR_DYNAMIC) return p_ref;
        return Resolve();
    }
    const CScriptVarBase* FastResolve() const { return const_cast<CScriptVarBase*>(this)->FastResolve(); }

    int32_t i_type = VAR_NONE;
    int32_t i_value = 0;
    int32_t i_ref_var = 0;
    void* p_data = nullptr;
    // The variable a reference names, found when the reference is made: one of script 0's (a
    // reference to the running script's own, kScriptSelf, has none, and the interpreter finds
    // it in the script it runs for). References are made by the parser, and variables are
    // never removed from a living script, so the variable outlives every op that names it.
    CScriptVarBase* p_ref = nullptr;

protected:
    float* Floats() { return static_cast<float*>(p_data); }
    const float* Floats() const { return static_cast<const float*>(p_data); }

private:
    int32_t FloatValueToInt() const;
    static constexpr uint32_t kInlineUnits = 16;
    void FreeData();

    // Short strings and the three floats live inline: values are made and copied on every call,
    // and the heap stays out of that path.
    uint32_t i_capacity = 0;  // units of a heap text buffer; 0 when p_data is inline or null
    // Left uninitialised: it is read only after SetType made it a string or a vector3.
    union {
        char16_t units[kInlineUnits];
        float floats[3];
    } inline_data;
};

class CScriptVar : public CScriptVarBase {
public:
    CScriptVar() = default;
    ~CScriptVar() override = default;
    // Writes the variable-file record; false (nothing written) for none, dynamic and wait.
    bool Save(FILE* file) const;
    // The bytes Save writes.
    size_t SavedSize() const;

    char st_name[32] = {};
};
