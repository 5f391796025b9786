/*
 * Turns the lines of a script file into the ops of its functions, one ParseLine call per line.
 * Outside a function a line must be a "void Name(" header, which adds a function and waits for its
 * opening brace. Inside, braces are counted in i_brace_depth and each statement becomes an op made
 * by NewOp with the current line and depth. Statements are recognised in this order: goto, return,
 * if, label, declaration, then assignment or call. Variables and callees are resolved as the line
 * is read, first in the script being parsed and then in script 0; a failed lookup sets
 * b_name_missing and leaves the op doing nothing.
 */
#include "script/script_parse.h"

#include <cstdio>
#include <cstring>

#include "script/script.h"
#include "script/script_engine.h"
#include "script/script_text.h"
#include "shell/log.h"

namespace {

// Narrows script text for log messages; the one-argument overload reads up to the terminating
// zero.
std::string Narrow(const char16_t* text, size_t length) {
    std::string out;
    ScriptNarrow(text, length, out);
    return out;
}

std::string Narrow(const char16_t* text) { return Narrow(text, ScriptTextLength(text)); }

// The units a scan stops at, tested in one step per unit: the scans run over every unit of
// every line. Besides its set, every scan stops at the end of the text and at double quotes.
// The parser's sets are ASCII, but a caller's set may hold any unit.
class ScanStops {
public:
    // Every set also stops at the end of the text and at quotes. A scan loop therefore needs one
    // Has test per unit to catch the end, a quote and its own stops.
    constexpr explicit ScanStops(const char16_t* set) : others_(set) {
        Add(u'\0');
        Add(u'"');
        for (const char16_t* p = set; *p; ++p) Add(*p);
    }
    bool Has(char16_t c) const {
        // ASCII units take one bit test: units 0 to 63 are in low_, and 64 to 127 are in high_ at
        // bit c-64. For example, ';' is bit 59 of low_. Units of 128 and above are looked up in
        // the set text, and only when the set holds any.
        if (c >= 128) return wide_ && HasWide(c);
        return ((c < 64 ? low_ : high_) >> (c & 63)) & 1;
    }

private:
    constexpr void Add(char16_t c) {
        if (c >= 128)
            wide_ = true;
        else if (c < 64)
            low_ |= uint64_t(1) << c;
        else
            high_ |= uint64_t(1) << (c - 64);
    }
    bool HasWide(char16_t c) const {
        for (const char16_t* p = others_; *p; ++p)
            if (*p == c) return true;
        return false;
    }
    uint64_t low_ = 0, high_ = 0;
    bool wide_ = false;
    const char16_t* others_;
};

// Built at compile time, each one the stop set of one scan below.
constexpr ScanStops kLineEnd(u";:");
constexpr ScanStops kLabelMark(u":");
constexpr ScanStops kLabelEnd(u" :");
constexpr ScanStops kValueEnd(u" ;");
constexpr ScanStops kIfLeftEnd(u" ,=><!");
constexpr ScanStops kIfRightEnd(u" )");
constexpr ScanStops kDeclaredNameEnd(u" =;");
constexpr ScanStops kCallMark(u"(");
constexpr ScanStops kCallNameEnd(u" (");
constexpr ScanStops kArgumentEnd(u", );");
constexpr ScanStops kOperators(u"+-*/=");

// FindFirstOutsideQuotes with its stops made.
const char16_t* ScanOutsideQuotes(const char16_t* text, const ScanStops& stops) {
    // A quote after a backslash does not toggle, so in "a\"b;" the semicolon stays inside the
    // quotes and is passed over. The result is the first stop unit found outside quotes, or null
    // at the end of the text.
    bool quoted = false;
    for (const char16_t* p = text;; ++p) {
        const char16_t c = *p;
        if (!stops.Has(c)) continue;
        if (c == u'\0') return nullptr;
        if (c == u'"') {
            if (p == text || p[-1] != u'\\') quoted = !quoted;
            continue;
        }
        if (!quoted) return p;
    }
}

size_t TrimmedLength(const char16_t* begin, const char16_t* end) {
    while (end > begin && end[-1] == u' ') --end;
    return size_t(end - begin);
}

// The operator scan of a statement: its own quote rule (a pair of double quotes in a row does
// not toggle; backslashes mean nothing). The code of the first operator found, or 0.
int ScanOperator(const char16_t* text, const char16_t** op_text, size_t* op_length) {
    // In "a""b" the first quote opens, the doubled pair is stepped over without toggling, and the
    // last quote closes. So an operator between the pair would still be inside the quotes.
    bool quoted = false;
    for (const char16_t* p = text;; ++p) {
        const char16_t c = *p;
        if (!kOperators.Has(c)) continue;
        if (c == u'\0') return 0;
        if (c == u'"') {
            if (p[1] == u'"') {
                ++p;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        // In the order "+=", "-=", "*=", "/=", "=": the first unit where one matches decides.
        int code = 0;
        // An operator unit not followed by '=' is passed over. For `x -= 1;` the '-' is met before
        // the '=', so the result is 5 (OP_SUBTRACT) with the text "-=". The codes are the
        // ScriptOpCode values.
        switch (c) {
        case u'+': code = p[1] == u'=' ? 4 : 0; break;
        case u'-': code = p[1] == u'=' ? 5 : 0; break;
        case u'*': code = p[1] == u'=' ? 7 : 0; break;
        case u'/': code = p[1] == u'=' ? 6 : 0; break;
        case u'=': code = 1; break;
        default: break;
        }
        if (!code) continue;
        // Indexed by code. The caller looks for this text again in the statement to split the
        // target name from the value.
        static const char16_t* const kTexts[] = {nullptr, u"=", nullptr, nullptr, u"+=", u"-=", u"/=", u"*="};
        *op_text = kTexts[code];
        *op_length = code == 1 ? 1 : 2;
        return code;
    }
}

}  // namespace

const char16_t* FindFirstOutsideQuotes(const char16_t* text, const char16_t* set) {
    // Builds the stop set on each call, unlike the parser's constant sets.
    return ScanOutsideQuotes(text, ScanStops(set));
}

void CutScriptLine(std::u16string& line) {
    // Keeps the text up to and including the first ';' or ':' outside quotes and drops the rest.
    // So `x = 1; // set` becomes `x = 1;`, and a line with neither stays whole.
    const char16_t* cut = ScanOutsideQuotes(line.c_str(), kLineEnd);
    if (cut) line.resize(size_t(cut - line.c_str()) + 1);
}

void CScriptParse::Init() {
    // i_parse_function -1 means the parser is between functions. i_brace_depth -1 means a header
    // was read and its '{' is still awaited.
    i_line = 0;
    b_name_missing = false;
    i_parse_script = -1;
    i_parse_function = -1;
    i_brace_depth = -1;
}

CScript* CScriptParse::Script() const { return p_engine ? p_engine->FindScript(i_parse_script) : nullptr; }

CScriptFunction* CScriptParse::Function() const {
    CScript* s = Script();
    return s ? s->GetFunction(i_parse_function) : nullptr;
}

const char* CScriptParse::GetScriptName() const {
    CScript* s = Script();
    return s ? s->st_path : "?";
}

const char* CScriptParse::GetFileLine() {
    // location_ holds the text, so the pointer stays valid until the next call; every error logs
    // it at once.
    char buf[320];
    std::snprintf(buf, sizeof buf, "(File: %s - Line %d)", GetScriptName(), i_line);
    location_ = buf;
    return location_.c_str();
}

CScriptOp* CScriptParse::NewOp() {
    CScriptFunction* f = Function();
    if (!f) return nullptr;
    // AddOp records i_line for the op. i_depth keeps the brace nesting the op was read at, with 0
    // directly inside the function.
    const int index = f->AddOp(i_line);
    if (index < 0) return nullptr;
    CScriptOp* op = f->v_ops[size_t(index)].get();
    op->i_depth = i_brace_depth;
    return op;
}

void CScriptParse::ParseLine(char16_t* line) {
    ++i_line;
    const char16_t* p = ScriptSkipBlanks(line);
    // Blank lines and lines starting with '/' make no op.
    if (!*p || *p == u'/') return;
    if (i_parse_function == -1) {
        ParseFunctionHeader(p);
        return;
    }
    if (i_brace_depth == -1) {
        // The first line after a header must open with '{'. Anything else is logged and skipped,
        // and the function keeps waiting for its brace.
        if (*p == u'{')
            i_brace_depth = 0;
        else
            LogError("Expected a { %s.", GetFileLine());
        return;
    }
    if (*p == u'}') {
        // Closing the outermost brace ends the function, so later lines are read as headers again.
        if (--i_brace_depth == -1) i_parse_function = -1;
        return;
    }
    if (*p == u'{') {
        ++i_brace_depth;
        return;
    }
    if (ScriptTextStartsNoCase(p, "goto ")) {
        // For `goto loop;` the name is "loop", ending at a space or ';'. When neither follows, the
        // name runs to the end of the text.
        const char16_t* name = ScriptSkipBlanks(p + 5);
        const char16_t* end = ScanOutsideQuotes(name, kValueEnd);
        const size_t length = end ? size_t(end - name) : ScriptTextLength(name);
        CScriptOp* op = NewOp();
        if (!op) return;
        op->i_op = OP_GOTO;
        op->i_kind = OPKIND_GOTO;
        op->WritableArg(0).SetText(name, length);
        return;
    }
    if (ScriptTextStartsNoCase(p, "return")) {
        const char16_t* rest = ScriptSkipBlanks(p + 6);
        // Only a bare `return;` becomes a return op. For `return x;` the keyword is dropped and
        // `x;` is read as a statement that calls nothing.
        if (*rest == u';') {
            CScriptOp* op = NewOp();
            if (!op) return;
            op->i_op = OP_RETURN;
            op->i_kind = OPKIND_RETURN;
            return;
        }
        p = rest;  // not a return: the rest of the line is read by the rules below
    }
    if (ScriptTextStartsNoCase(p, "if ")) {
        ParseIf(ScriptSkipBlanks(p + 3));
        return;
    }
    // Any colon outside quotes makes the line a label. The name runs to the first space or colon,
    // and because that colon is also a stop of kLabelEnd, end cannot be null here; `loop:` gives
    // "loop".
    if (ScanOutsideQuotes(p, kLabelMark)) {
        const char16_t* end = ScanOutsideQuotes(p, kLabelEnd);
        CScriptOp* op = NewOp();
        if (!op) return;
        op->i_kind = OPKIND_LABEL;
        op->WritableArg(0).SetText(p, size_t(end - p));
        return;
    }
    // A line with a type keyword is a declaration; anything else is an assignment or a call.
    if (!ParseDeclaration(p)) ParseStatement(p);
}

void CScriptParse::ParseFunctionHeader(const char16_t* text) {
    // The name runs to the '(' with trailing spaces trimmed, and is converted by
    // ScriptNameFromWide like every callee name looked up in ParseRightSide.
    if (!ScriptTextStartsNoCase(text, "void")) {
        LogError("Expected to find a function header, not %s in script %s at line %d.", Narrow(text).c_str(),
                 GetScriptName(), i_line);
        return;
    }
    const char16_t* name = ScriptSkipBlanks(text + 4);
    const char16_t* paren = ScriptTextFind(name, u'(');
    if (!paren) {
        LogError("Couldn't read function name %s in %s at line %d.", Narrow(name).c_str(), GetScriptName(), i_line);
        return;
    }
    CScript* script = Script();
    if (!script) return;
    auto* pass_vars = new CScriptPassVars();
    char upper[32];
    ScriptNameFromWide(name, TrimmedLength(name, paren), upper);
    const int index = script->AddFunction(upper, nullptr, pass_vars);
    if (index < 0) return;
    i_parse_function = index;
    // Stays -1 until ParseLine sees the '{' line.
    i_brace_depth = -1;
}

void CScriptParse::ParseIf(const char16_t* text) {
    // After "if" and its blanks, the next unit must be '('.
    if (*text != u'(') {
        LogError("Missing left parenthesis in if statement. (%s) %s.", Narrow(text).c_str(), GetFileLine());
        return;
    }
    const char16_t* left = ScriptSkipBlanks(text + 1);
    CScriptOp* op = NewOp();
    if (!op) return;
    op->i_kind = OPKIND_IF;
    // The left operand ends at the first space, ',', '=', '>', '<' or '!' outside quotes, so `if
    // (a==5)` splits into "a" and "==5".
    const char16_t* left_end = ScanOutsideQuotes(left, kIfLeftEnd);
    if (!left_end) {
        op->i_op = OP_NOTHING;
        LogError("Error in if statement. %s", GetFileLine());
        return;
    }
    // Both operands have their place from here on, whatever their parse gives.
    op->WritableArg(1);
    ParseValue(op->WritableArg(0), left, size_t(left_end - left));
    const char16_t* cmp = ScriptSkipBlanks(left_end);
    static const struct {
        const char16_t* text;
        int code;
    } kComparisons[] = {{u"==", 8}, {u"!=", 9}, {u">=", 13}, {u"<=", 12}, {u"<", 11}, {u">", 10}};
    int code = 0;
    size_t length = 0;
    for (const auto& c : kComparisons) {
        const size_t n = ScriptTextLength(c.text);
        if (std::char_traits<char16_t>::compare(cmp, c.text, n) == 0) {
            code = c.code;
            length = n;
            break;
        }
    }
    if (!code) {
        // On failure the op stays an if that does nothing; both operand places already exist.
        op->i_op = OP_NOTHING;
        LogError("Unknown op in if statement. %s", GetFileLine());
        return;
    }
    op->i_op = code;
    const char16_t* right = ScriptSkipBlanks(cmp + length);
    // The right operand ends at a space or ')', so `if (a == 5)` gives "5". A right operand with
    // neither is an error.
    const char16_t* right_end = ScanOutsideQuotes(right, kIfRightEnd);
    if (!right_end) {
        op->i_op = OP_NOTHING;
        LogError("Error in if statement. %s", GetFileLine());
        return;
    }
    ParseValue(op->WritableArg(1), right, size_t(right_end - right));
}

bool CScriptParse::ParseDeclaration(const char16_t* text) {
    const char16_t* p = text;
    // A variable goes to the script being parsed, or to script 0 after "global ".
    int target = i_parse_script;
    if (ScriptTextStartsNoCase(p, "global ")) {
        target = 0;
        p += 7;
    }
    int type = 0;
    // Type keywords are tested one after another, each moving p past its word. A line with none is
    // not a declaration, and false sends it on to ParseStatement.
    if (ScriptTextStartsNoCase(p, "int ")) {
        type = VAR_INT;
        p += 4;
    }
    if (ScriptTextStartsNoCase(p, "float ")) {
        type = VAR_FLOAT;
        p += 6;
    }
    if (ScriptTextStartsNoCase(p, "string ")) {
        type = VAR_WCHAR;
        p += 7;
    }
    if (ScriptTextStartsNoCase(p, "vector3 ")) {
        type = VAR_VECTOR3;
        p += 8;
    }
    if (!type) return false;
    const char16_t* name = ScriptSkipBlanks(p);
    // The name ends at a space, '=' or ';', so `int x;` gives "x".
    const char16_t* end = ScanOutsideQuotes(name, kDeclaredNameEnd);
    if (!end) {
        LogError("Missing ; or = while declaring a variable. (%s) %s", Narrow(text).c_str(), GetFileLine());
        return true;
    }
    CScript* script = p_engine->FindScript(target);
    if (!script) return true;
    char upper[32];
    ScriptNameFromWide(name, size_t(end - name), upper);
    // Refused by the account (its line says so): the load fails, and nothing more is said.
    if (script->AddVar(upper, type) == -1) return true;
    // For `int x = 5;` the text from the name, "x = 5;", is parsed as an assignment to the
    // variable just added.
    if (ScriptTextFind(end, u'=')) ParseStatement(name);
    return true;
}

int CScriptParse::ResolvedType(const CScriptVarBase& value) const {
    // A reference to kScriptSelf names a variable of whichever script runs the op, so at parse
    // time its type is read from the script being parsed. Other values give their own resolved
    // type.
    if (value.i_type != VAR_DYNAMIC || value.i_value != kScriptSelf) return value.GetResolvedType();
    const CScript* own = Script();
    const CScriptVar* var = own ? own->GetVar(value.i_ref_var) : nullptr;
    return var ? var->i_type : VAR_NONE;
}

bool CScriptParse::FindVariable(const char16_t* name, size_t length, int* script, int* var) {
    CScript* own = Script();
    if (own) {
        // A variable of the parsed script is stored as kScriptSelf rather than its slot, so the op
        // reads the variable of whichever script runs the shared code.
        const int index = own->FindVarW(name, length);
        if (index >= 0) {
            *script = kScriptSelf;
            *var = index;
            return true;
        }
    }
    CScript* global = p_engine->FindScript(0);
    if (global) {
        const int index = global->FindVarW(name, length);
        if (index >= 0) {
            *script = 0;
            *var = index;
            return true;
        }
    }
    // Set when both lookups fail; the parse's caller can read it afterwards.
    b_name_missing = true;
    return false;
}

void CScriptParse::ParseStatement(const char16_t* text) {
    CScriptOp* op = NewOp();
    if (!op) return;
    const char16_t* op_text = nullptr;
    size_t op_length = 0;
    // An operator outside quotes makes the line an assignment; `x += 2;` gives code 4. Without
    // one, the line is read as a call or a bare value.
    const int code = ScanOperator(text, &op_text, &op_length);
    if (code) {
        op->i_op = code;
        const char16_t* first = ScriptTextFindText(text, op_text);
        // The target name is the text before the operator's first occurrence, with trailing spaces
        // trimmed: `x += 2;` gives "x".
        const size_t name_length = TrimmedLength(text, first);
        int script = 0, var = 0;
        if (!FindVariable(text, name_length, &script, &var)) {
            op->i_op = OP_NOTHING;
            LogError("%s is an undeclared variable. %s", Narrow(text, name_length).c_str(), GetFileLine());
            return;
        }
        const char16_t* right = ScriptSkipBlanks(first + op_length);
        // A value assigned: the target and the value in one go (a call's arguments are
        // counted where they are read).
        op->Reserve(true, ScanOutsideQuotes(right, kCallMark) ? 0 : 1);
        op->WritableTarget().SetValue(VAR_DYNAMIC, script, var);
        // With the target already at place 0, ParseRightSide adds the call's arguments or the
        // single value after it.
        ParseRightSide(*op, right);
        return;
    }
    op->i_op = OP_CALL;
    // Any lookup or argument failure in ParseRightSide sets OP_NOTHING, so the check below leaves
    // such an op as it is.
    ParseRightSide(*op, text);
    // A bare value (`x;`, `5;`, `return 5;`) calls nothing: it becomes an op that does nothing.
    if (op->i_op == OP_CALL && op->i_callee_script == -1) op->i_op = OP_NOTHING;
}

void CScriptParse::ParseRightSide(CScriptOp& op, const char16_t* text) {
    // An '(' outside quotes makes the text a call; otherwise it is one value.
    if (ScanOutsideQuotes(text, kCallMark)) {
        // The name ends at a space or '(', so `Foo (a)` gives "Foo".
        const char16_t* end = ScanOutsideQuotes(text, kCallNameEnd);
        char upper[32];
        ScriptNameFromWide(text, size_t(end - text), upper);
        int script = -1, function = -1;
        CScriptFunction* callee = nullptr;
        // The callee is looked for in the parsed script first, then in script 0. A callee found in
        // the parsed script is stored as kScriptSelf.
        if (CScript* own = Script()) {
            function = own->FindFunction(upper);
            if (function >= 0) {
                script = kScriptSelf;
                callee = own->GetFunction(function);
            }
        }
        if (function < 0) {
            if (CScript* global = p_engine->FindScript(0)) {
                function = global->FindFunction(upper);
                if (function >= 0) {
                    script = 0;
                    callee = global->GetFunction(function);
                }
            }
        }
        if (function < 0) {
            op.i_op = OP_NOTHING;
            b_name_missing = true;
            LogError("%s is an undeclared function. %s", upper, GetFileLine());
            return;
        }
        op.SetCall(script, function);
        op.p_callee = callee;
        // Starts one past the name's end: `Foo(a)` gives "a)", and `Foo (a)` gives "(a)", whose
        // '(' ParseArguments drops.
        const char16_t* args = ScriptSkipBlanks(end + 1);
        // `Foo()` ends here. A callee that declares parameters refuses it.
        if (*args == u')') {
            const int count = callee->GetParmCount();
            if (count > 0) {
                op.i_op = OP_NOTHING;
                LogError("%s requires %d parms, not 0. %s", upper, count, GetFileLine());
            }
            return;
        }
        if (!ParseArguments(op, args, *callee)) op.i_op = OP_NOTHING;
        return;
    }
    // A bare value ends at a space or ';', or at the end of the text.
    const char16_t* end = ScanOutsideQuotes(text, kValueEnd);
    const size_t length = end ? size_t(end - text) : ScriptTextLength(text);
    // A bad value makes the op do nothing; an assignment keeps its target.
    if (!ParseValue(op.WritableArg(0), text, length)) op.i_op = OP_NOTHING;
}

namespace {

// The next argument of a call's argument text from p on (its text and length, never empty),
// p moved past it; false after the last.
bool NextArgument(const char16_t*& p, const char16_t** piece, size_t* length) {
    // For `a ,  b);` the pieces are "a" then "b". Commas, spaces, ')' and ';' end pieces, and
    // empty pieces are skipped, so the trailing ';' yields nothing.
    while (*p) {
        p = ScriptSkipBlanks(p);
        if (*p == u',') p = ScriptSkipBlanks(p + 1);
        const char16_t* cut = ScanOutsideQuotes(p, kArgumentEnd);
        if (!cut) return false;
        *piece = p;
        *length = size_t(cut - p);
        p = cut + 1;
        if (*length) return true;
    }
    return false;
}

}  // namespace

bool CScriptParse::ParseArguments(CScriptOp& op, const char16_t* text, const CScriptFunction& callee) {
    const char16_t* start = text;
    if (*start == u'(') ++start;
    start = ScriptSkipBlanks(start);
    const char16_t* piece = nullptr;
    size_t length = 0;
    // Counted first, so that the op's values are made in one go.
    int pieces = 0;
    // The counting pass and the reading pass use the same scan, so both see the same pieces.
    for (const char16_t* p = start; NextArgument(p, &piece, &length);) ++pieces;
    op.Reserve(false, pieces < kScriptMaxArgs ? pieces : kScriptMaxArgs);
    int given = 0;
    for (const char16_t* p = start; NextArgument(p, &piece, &length); ++given) {
        // A tenth argument has no place in the op; it only counts toward the refusal below.
        if (given < kScriptMaxArgs && !ParseValue(op.WritableArg(given), piece, length)) return false;
    }
    const int count = callee.GetParmCount();
    // The number of arguments given must equal the declared parameter count. For example, three
    // arguments for a two-parameter function are refused and the op does nothing.
    if (given != count) {
        LogError("Function %s requires %d parms, not %d. %s", callee.st_name, count, given, GetFileLine());
        return false;
    }
    // A type mismatch is only logged; the op keeps its call.
    for (int k = 0; k < given; ++k) {
        const int declared = callee.p_pass_vars->var[k].i_type;
        const int actual = ResolvedType(op.Arg(k));
        if (declared != actual)
            LogError("Parm %d expecting a %s, not a %s in function %s. %s", k, GetVarTypeName(declared),
                     GetVarTypeName(actual), callee.st_name, GetFileLine());
    }
    return true;
}

bool CScriptParse::ParseValue(CScriptVarBase& out, const char16_t* s, size_t length) {
    const char16_t first = length ? s[0] : u'\0';
    // A number is a leading run of digits and '-'. A '.' right after that run makes it a float, so
    // "3.5" is a float and "12" an int.
    if (ScriptIsNumberStart(first)) {
        size_t k = 0;
        while (k < length && (s[k] == u'-' || (s[k] >= u'0' && s[k] <= u'9'))) ++k;
        if (k < length && s[k] == u'.') {
            out.SetValue(VAR_FLOAT);
            out.SetFloat(ScriptParseFloat(s, length));
        } else {
            out.SetValue(VAR_INT, ScriptParseInt(s, length));
        }
        return true;
    }
    if (first == u'"') {
        // text_buffer_ is reused from one value to the next.
        std::u16string& value = text_buffer_;
        value.clear();
        for (size_t k = 1; k < length; ++k) {
            // A backslash and the unit after it are kept as written, both units, so "a\"b" holds
            // a\"b and the escaped quote does not close the string.
            if (s[k] == u'\\' && k + 1 < length) {
                value.push_back(s[k]);
                value.push_back(s[k + 1]);
                ++k;
                continue;
            }
            // The first unescaped quote closes the string; anything after it in the piece is
            // ignored.
            if (s[k] == u'"') {
                out.SetText(value.data(), value.size());
                return true;
            }
            if (s[k] == u'\\') break;  // a backslash with nothing after it: no closing quote
            value.push_back(s[k]);
        }
        LogError("String %s missing closing quotes %s", Narrow(s + 1, length ? length - 1 : 0).c_str(), GetFileLine());
        return false;
    }
    // Anything else is a variable name, looked up in the parsed script and then script 0, and
    // stored as a dynamic reference.
    int script = 0, var = 0;
    if (!FindVariable(s, length, &script, &var)) {
        LogError("%s is an undeclared variable. %s", Narrow(s, length).c_str(), GetFileLine());
        return false;
    }
    out.SetValue(VAR_DYNAMIC, script, var);
    return true;
}
