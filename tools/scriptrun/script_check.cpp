/*
 * Finds the lines of a script whose meaning to the engine's reader differs from how they look,
 * each reported as a line number and a text. CheckScriptLines narrows each UTF-16 line and hands
 * it, numbered from 1, to one Checker, then calls End for whatever the file left open. The Checker
 * is a small state machine: outside a function it reads only headers; after a void header it waits
 * for a line that starts with {; inside the body it counts braces, gathering labels and gotos that
 * are matched when the closing } brings the depth to -1. Before the rules run, each line is
 * trimmed, its quotes checked and its text cut after the first ; or : outside quotes. Warnings are
 * kept in the order they are found.
 */
#include "script_check.h"

#include <cctype>
#include <cstring>
#include <set>

#include "script/script_text.h"

namespace {

// The line narrowed: every unit the rules below look at is ASCII.
std::string Narrow(const std::u16string& line) {
    std::string out;
    ScriptNarrow(line.c_str(), line.size(), out);
    return out;
}

std::string Trimmed(const std::string& s) {
    // Only blanks are stripped, not tabs; a line of blanks gives "". Example: "  a b " gives "a
    // b".
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Only the units of s are lowered, so word must be written in lower case; an s shorter than word
// never matches.
bool StartsNoCase(const std::string& s, const char* word) {
    size_t k = 0;
    for (; word[k]; ++k)
        if (k >= s.size() || std::tolower(static_cast<unsigned char>(s[k])) != word[k]) return false;
    return true;
}

// The first of the units in set outside quotes, by the reader's rule (a double quote toggles
// unless a backslash stands before it); npos when there is none.
size_t FindOutsideQuotes(const std::string& s, const char* set, size_t from = 0) {
    bool quoted = false;
    for (size_t k = from; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '"') {
            // Only the unit just before the quote is looked at, so in \\" the quote still counts
            // as escaped; CheckQuotes warns of that case.
            if (k == 0 || s[k - 1] != '\\') quoted = !quoted;
            continue;
        }
        if (!quoted && std::strchr(set, c)) return k;
    }
    return std::string::npos;
}

// A statement's text without its closing ;.
std::string WithoutEnd(const std::string& s) {
    return Trimmed(!s.empty() && s.back() == ';' ? s.substr(0, s.size() - 1) : s);
}

// The first occurrence of text outside quotes; npos when there is none.
size_t FindTextOutsideQuotes(const std::string& s, const std::string& text) {
    // Each place where text's first unit stands outside quotes is compared with the whole of text.
    // Example: for "--" in "a -- b", the first - is at 2 and the compare there matches.
    for (size_t k = FindOutsideQuotes(s, text.substr(0, 1).c_str()); k != std::string::npos;
         k = FindOutsideQuotes(s, text.substr(0, 1).c_str(), k + 1))
        if (s.compare(k, text.size(), text) == 0) return k;
    return std::string::npos;
}

// What follows a statement's own text that the reader drops: after its first ';' or ':'
// outside quotes, unless it is a comment.
bool DropsText(const std::string& rest) {
    // Example: "a = 1; b = 2;" is cut after its first ;, the rest trims to "b = 2;", and that
    // counts as dropped; "; // note" does not.
    const std::string t = Trimmed(rest);
    return !t.empty() && t.rfind("//", 0) != 0;
}

// The words of a statement the language has no such thing for.
const char* const kMissingKeywords[] = {"else", "while", "for", "do", "switch", "case", "break", "continue"};

class Checker {
public:
    std::vector<ScriptWarning> warnings;

    void Line(int number, const std::string& raw) {
        // Set first, so every warning of this line, even on an early return, carries its number.
        line_ = number;
        const std::string t = Trimmed(raw);
        if (t.empty()) return;
        if (in_block_comment_) {
            if (t.find("*/") != std::string::npos) in_block_comment_ = false;
            return;
        }
        if (t[0] == '/') {
            if (t.rfind("/*", 0) == 0 && t.find("*/", 2) == std::string::npos) {
                in_block_comment_ = true;
                Warn("/* does not start a comment that runs on: only a line whose first character is / is a "
                     "comment, so the lines after this one up to */ are read as script; start each with //");
            }
            return;
        }
        CheckQuotes(t);
        const size_t cut = FindOutsideQuotes(t, ";:");
        // The statement keeps the ; or : it was cut at, so the label rule and the missing-; rule
        // still see it.
        const std::string statement = cut == std::string::npos ? t : t.substr(0, cut + 1);
        if (cut != std::string::npos && DropsText(t.substr(cut + 1)))
            Warn("one statement a line: \"" + Trimmed(t.substr(cut + 1)) + "\" after the first " + t[cut] +
                 " is not read");
        if (!in_function_) {
            Header(statement);
            return;
        }
        if (awaiting_brace_) {
            // The depth counts from 0 at the body's opening {, so a } at depth 0 ends the
            // function.
            if (t[0] == '{') {
                awaiting_brace_ = false;
                depth_ = 0;
                Ignored(t.substr(1), "{");
            }
            return;  // the reader says "Expected a {" for any other line
        }
        // pending_if_ is the line of the last if, 0 when none; only the next line that is not
        // blank or a comment is tested for its {.
        if (pending_if_) {
            if (t[0] != '{')
                Warn(pending_if_, "the block of an if is the { } lines after it: line " + std::to_string(number) +
                                      " runs whatever the comparison gives");
            pending_if_ = 0;
        }
        if (t[0] == '}') {
            const std::string rest = Trimmed(t.substr(1));
            if (StartsNoCase(rest, "else"))
                Warn("there is no else: what follows } is not read; test the other case with an if of its own");
            else
                Ignored(rest, "}");
            // Example: lines {, if (...), {, }, } take the depth 0, 1, 0, -1, and the last } ends
            // the function.
            if (--depth_ == -1) EndFunction();
            return;
        }
        if (t[0] == '{') {
            ++depth_;
            Ignored(t.substr(1), "{");
            return;
        }
        Statement(statement);
    }

    // Reported at the lines where the open comment or function was last seen or started.
    void End() {
        if (in_block_comment_) Warn(line_, "the file ends inside a /* comment");
        if (in_function_)
            Warn(function_line_, "the file ends inside the function that starts here: a } is missing");
    }

private:
    void Warn(const std::string& text) { Warn(line_, text); }
    void Warn(int line, const std::string& text) { warnings.push_back({line, text}); }

    void Ignored(const std::string& rest, const char* mark) {
        if (DropsText(rest)) Warn(std::string("what follows ") + mark + " on its line is not read: \"" + Trimmed(rest) + "\"");
    }

    // Quotes toggle by the same rule as FindOutsideQuotes. Example: "C:\\" ends in \\", whose
    // quote is kept in the string, so this warns and the string stays open, which gives the
    // not-closed warning too.
    void CheckQuotes(const std::string& t) {
        bool quoted = false;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] != '"') continue;
            if (k > 0 && t[k - 1] == '\\') {
                if (quoted && k > 1 && t[k - 2] == '\\')
                    Warn("\\\\\" does not end the string: a backslash before a quote keeps the quote in the string; "
                         "end a path with \\\\ and a blank, or leave the last backslash out");
                continue;
            }
            quoted = !quoted;
        }
        if (quoted) Warn("the string is not closed: the rest of the line, ; included, is read as part of it");
    }

    // Lines that are not a void header with a ( are left to the reader's own errors; anything
    // after a header is taken as its body.
    void Header(const std::string& t) {
        if (!StartsNoCase(t, "void")) return;  // the reader says so
        const size_t open = t.find('(');
        if (open == std::string::npos) return;  // the reader says so
        const size_t close = t.find(')', open);
        const std::string parms = Trimmed(t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
        if (!parms.empty() && !StartsNoCase(parms, "void"))
            Warn("a function written in a script takes no parameters: (" + parms + ") is not read");
        if (close != std::string::npos && t.find('{', close) != std::string::npos)
            Warn("the { on the line of a function's name is not read: the lines after it up to the next line "
                 "that starts with { are dropped, and that { opens this function (a function after it becomes "
                 "its body); put { on a line of its own");
        in_function_ = true;
        awaiting_brace_ = true;
        function_line_ = line_;
        // Labels and gotos are matched within one function, so both start empty with each header.
        labels_.clear();
        gotos_.clear();
    }

    void EndFunction() {
        // The set compares names exactly, so a label End: does not answer goto end.
        for (const auto& g : gotos_)
            if (!labels_.count(g.second))
                Warn(g.first, "goto " + g.second + ": there is no label " + g.second +
                                  ": in this function (labels are matched with their case)");
        in_function_ = false;
    }

    void Statement(const std::string& t) {
        // A keyword counts only as a whole word: "format = 1;" is not "for", but "do;" and "break"
        // alone are.
        for (const char* word : kMissingKeywords) {
            const size_t n = std::strlen(word);
            if (StartsNoCase(t, word) && (t.size() == n || !std::isalnum(static_cast<unsigned char>(t[n])))) {
                Warn(std::string("the language has no ") + word + ": write it with if blocks, labels and goto");
                return;
            }
        }
        if (StartsNoCase(t, "goto ")) {
            // Example: "goto end;" gives the name "end", cut at the first blank or ; outside
            // quotes.
            const std::string name = Trimmed(t.substr(5));
            const size_t end = FindOutsideQuotes(name, " ;");
            gotos_.push_back({line_, name.substr(0, end)});
            return;
        }
        if (StartsNoCase(t, "return")) {
            Return(t);
            return;
        }
        if (StartsNoCase(t, "if")) {
            If(t);
            return;
        }
        const size_t colon = FindOutsideQuotes(t, ":");
        // The statement was cut after its first : outside quotes, so a colon here ends it as a
        // label; its name is the text up to the first blank or colon.
        if (colon != std::string::npos) {
            labels_.insert(t.substr(0, FindOutsideQuotes(t, " :")));
            return;
        }
        // t cannot be empty here: it comes from a line that was trimmed and not empty.
        if (t.back() != ';') Warn("no ; at the end of the statement");
        if (FindTextOutsideQuotes(t, "++") != std::string::npos || FindTextOutsideQuotes(t, "--") != std::string::npos)
            Warn("there is no ++ or --: write i += 1; or i -= 1;");
        std::string body = t;
        // Example: "int a, b;" gives the body "a, b;", its name "a," holds a comma and is warned
        // of; with no = there is no right side to check.
        if (const size_t type_end = DeclarationNameStart(t); type_end != std::string::npos) {
            body = t.substr(type_end);
            const size_t name_end = FindOutsideQuotes(body, " =;");
            if (body.substr(0, name_end).find(',') != std::string::npos)
                Warn("one variable a declaration: \"" + body.substr(0, name_end) + "\" is declared as one name");
            if (body.find('=') == std::string::npos) return;
        }
        // Without an =, the whole body is taken as the right side, as for a bare call.
        const size_t op = FindAssignment(body);
        RightSide(op == std::string::npos ? body : body.substr(op));
    }

    // Where the name of a declaration starts, past its "global" and type words; npos when the
    // line is not a declaration.
    static size_t DeclarationNameStart(const std::string& t) {
        // The type words are tried in the order int, float, string, vector3, each from where the
        // last one ended. Example: "global int x = 1;" gives 7 + 4 = 11, where x starts.
        size_t k = StartsNoCase(t, "global ") ? 7 : 0;
        bool typed = false;
        for (const char* word : {"int ", "float ", "string ", "vector3 "})
            if (StartsNoCase(t.substr(k), word)) {
                k += std::strlen(word);
                typed = true;
            }
        if (!typed) return std::string::npos;
        while (k < t.size() && t[k] == ' ') ++k;
        return k;
    }

    // Just past the assignment operator of a statement, npos without one.
    static size_t FindAssignment(const std::string& t) {
        const size_t k = FindOutsideQuotes(t, "=");
        if (k == std::string::npos) return k;
        return k + 1;
    }

    // With a call, nothing but ; may follow its matching ) and each argument is checked; without
    // one, the value ends at the first blank or ;. Example: "a + b;" ends at 1 and "+ b" is warned
    // of.
    void RightSide(const std::string& text) {
        const std::string r = Trimmed(text);
        const size_t open = FindOutsideQuotes(r, "(");
        if (open != std::string::npos) {
            const size_t close = MatchingParen(r, open);
            if (close == std::string::npos) {
                Warn("the call's ( is not closed");
                return;
            }
            const std::string after = Trimmed(r.substr(close + 1));
            if (!after.empty() && after != ";")
                Warn("a side is one value: \"" + WithoutEnd(after) + "\" after the call is not read (there are no expressions)");
            Arguments(r.substr(open + 1, close - open - 1));
            return;
        }
        const size_t end = FindOutsideQuotes(r, " ;");
        if (end == std::string::npos) return;
        const std::string after = Trimmed(r.substr(end));
        if (!after.empty() && after != ";")
            Warn("a side is one value: \"" + WithoutEnd(after) +
                 "\" after \"" + r.substr(0, end) + "\" is not read (there are no expressions)");
    }

    static size_t MatchingParen(const std::string& s, size_t open) {
        // Parens are counted only outside quotes, from the ( at open; npos when the count never
        // falls back to 0.
        int depth = 0;
        for (size_t k = open;;) {
            k = FindOutsideQuotes(s, "()", k);
            if (k == std::string::npos) return k;
            depth += s[k] == '(' ? 1 : -1;
            if (depth == 0) return k;
            ++k;
        }
    }

    // Arguments are split at commas outside quotes; an empty list gives one empty piece and no
    // warning. Example: "x, a b" warns of "a b".
    void Arguments(const std::string& args) {
        size_t start = 0;
        while (start <= args.size()) {
            size_t comma = FindOutsideQuotes(args, ",", start);
            const std::string piece = Trimmed(args.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (FindOutsideQuotes(piece, " ") != std::string::npos)
                Warn("an argument is one value: \"" + piece +
                     "\" is read as several arguments (there are no expressions; join strings with $name$)");
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    // t starts with return in any case. Example: "return;" passes, "return" warns of the missing
    // ;, "return x;" of the value, "returnValue = 1;" of the lost six letters.
    void Return(const std::string& t) {
        const std::string rest = Trimmed(t.substr(6));
        if (!rest.empty() && rest[0] == ';') return;
        if (rest.empty())
            Warn("return without ; is not a return: the line does nothing; write return;");
        else if (t.size() > 6 && t[6] == ' ')
            Warn("return gives back no value: the line is read as \"" + rest + "\" and the function goes on");
        else
            Warn("a name that starts with return loses those six letters: the line is read as \"" + rest + "\"");
    }

    void If(const std::string& t) {
        if (t.size() > 2 && t[2] == '(') {
            Warn("if( is not an if: the line is read as a statement; write if (");
            return;
        }
        // A line like "if" alone or "iffy = 1;" gets no warning here and no other rule looks at
        // it.
        if (t.size() < 3 || t[2] != ' ') return;
        if (FindTextOutsideQuotes(t, "&&") != std::string::npos || FindTextOutsideQuotes(t, "||") != std::string::npos)
            Warn("there is no && or ||: only the first comparison is read; put a second if inside the first one's block");
        // The last ) of the line is taken as the one that closes the comparison.
        const size_t close = t.rfind(')');
        if (close != std::string::npos) {
            const std::string after = Trimmed(t.substr(close + 1));
            if (!after.empty() && after[0] == '{') {
                Warn("the { after an if's ) is not read: the lines after it are not the if's block, and their } "
                     "closes the function; put { on the next line");
                return;
            }
            if (DropsText(after)) Warn("what follows the if's ) is not read: \"" + after + "\"");
        }
        // Set only when no { followed the ), so the next line is checked to open the block.
        pending_if_ = line_;
    }

    int line_ = 0;
    bool in_block_comment_ = false;
    bool in_function_ = false;
    bool awaiting_brace_ = false;
    // -1 until a body's { sets it to 0.
    int depth_ = -1;
    int function_line_ = 0;
    // Line numbers start at 1, so 0 can stand for no if.
    int pending_if_ = 0;
    std::set<std::string> labels_;
    std::vector<std::pair<int, std::string>> gotos_;
};

}  // namespace

std::vector<ScriptWarning> CheckScriptLines(const std::vector<std::u16string>& lines) {
    Checker checker;
    int number = 0;
    // Numbers run from 1 over every line, blank ones included, so they match the file's own lines.
    for (const auto& line : lines) checker.Line(++number, Narrow(line));
    checker.End();
    return checker.warnings;
}
