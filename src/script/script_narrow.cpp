#include "script/script_text.h"
#include "shell/uni_string.h"

// Script text meets narrow text (names, file names, log lines) through the ANSI code page of
// the wide-string module.
void ScriptNarrow(const char16_t* text, size_t length, std::string& out) {
    out.clear();
    if (!text) return;
    out = Uni::WideToAnsi(std::u16string_view(text, length));
}

void ScriptWiden(const char* text, std::u16string& out) {
    out.clear();
    if (!text) return;
    out = Uni::AnsiToWide(text);
}
