#pragma once
// Conversion between the character sets that mail names, through glibc iconv.
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

// Converts text from one character set to another, both named as in mail
// ("ISO-8859-2", "windows-1250", "utf-8"; letter case ignored). A character
// the target set lacks, and a byte that is not valid in the source set,
// become "?", except the zero-width no-break space (a byte order mark),
// which is left out. Equal names give the bytes unchanged, without checking them.
// Empty when either name is not a character set that iconv knows; names with
// anything but letters, digits and "-_.:" are refused so that iconv's own
// suffixes ("//IGNORE") and path-like names never reach it. "x-cp1250" and
// "unicode-1-1-utf-7", which mail programs write, count as Windows-1250 and
// UTF-7.
std::optional<std::string> convertCharset(std::string_view text, std::string_view from,
                                          std::string_view to);

}  // namespace tarabuk
