#pragma once
// Script and text files as the engine reads them: UTF-16 little-endian with a byte-order mark.
#include <string>

// The bytes of a UTF-16 little-endian file with its byte-order mark, lines ended by CR LF; the
// text is UTF-8.
std::string Utf16File(const std::string& text);
