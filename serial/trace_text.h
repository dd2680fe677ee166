// The text form of raw bytes in a trace line, both ways.
#pragma once

#include <cstddef>
#include <string>

// Printable ASCII stays as it is (a backslash doubled); CR, LF, TAB and NUL become \r \n \t
// \0 and every other byte \xHH. With `keepHigh`, bytes from 0x80 on stay as they are (the
// tool's own texts in UTF-8).
std::string EscapeBytes(const char* bytes, std::size_t count, bool keepHigh = false);
// The reverse of EscapeBytes; false on a malformed escape.
bool UnescapeBytes(const std::string& text, std::string& bytes);
