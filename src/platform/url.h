#pragma once
// Opening a web page in the user's browser. PELLOVAR_NO_BROWSER=1 turns the opening off (tests),
// which counts as done.
#include <string>

namespace platform {

// A result in the shell's manner: above 32 when the page was handed to the browser (or the
// opening is turned off), 31 when the system has nothing to open it with.
int OpenUrl(const std::string& url);

bool BrowserDisabled();

}  // namespace platform
