#pragma once
// The bytes of a system font file (DejaVu Sans) with its family renamed to a name of the test's
// own, so that a face of that name can only come from the copy a test registers.
#include <string>

// `family` has as many letters as "DejaVu Sans" (11). Empty when the system font is missing.
std::string FontFileWithFamily(const std::string& family);
