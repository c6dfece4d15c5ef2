#pragma once
// Every text in the core is Windows-1250 bytes, as the tables and files hold
// them. These convert at the edges: forms, the command line, file names.
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

// Windows-1250 to UTF-8. The five codes that Windows-1250 leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD.
std::string cp1250ToUtf8(std::string_view text);

// UTF-8 to Windows-1250. A character that Windows-1250 lacks becomes "?",
// and so does every byte of a malformed UTF-8 sequence.
std::string utf8ToCp1250(std::string_view text);

// The same, or nothing when the text is not well-formed UTF-8 (a caller
// that can read it in another character set then).
std::optional<std::string> utf8ToCp1250IfWellFormed(std::string_view text);

// True when text holds at least one byte above ASCII, is well-formed UTF-8
// throughout (shortest forms, no surrogates, nothing past U+10FFFF), and
// each of its characters is one that Windows-1250 holds or lies beyond the
// first plane (emoji). Windows-1250 or ISO-8859-2 text of real words does
// not pass: its accented letters are not followed by the continuation bytes
// UTF-8 needs, and where two of them happen to be, they spell a letter of
// another script.
bool IsUtf8Text(std::string_view text);

// A UTF-8 literal of the source as Windows-1250: W("Správa").
inline std::string W(std::string_view utf8) { return utf8ToCp1250(utf8); }

// Appends the UTF-8 bytes of a code point; a surrogate or a value past
// U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tarabuk
