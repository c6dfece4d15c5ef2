#pragma once
// From raw mail text to the text that is stored and shown. All texts are
// 8-bit (Windows-1250 once decoded); none of these functions fails.
#include <string>
#include <string_view>

namespace tarabuk {

// The readable text of a message body (lines ending in CR) or of a raw
// message as Outlook Express stores it (lines ending in CR LF).
//
// A text that is not a MIME message (neither begins with one of the preamble
// sentences mail programs write in front of a multi-part message, nor holds
// "Content-Transfer-Encoding: quoted-printable") comes back with its first
// letter upper-cased and nothing else changed.
//
// Of a MIME message only the first part is taken: the first two lines are
// dropped, then the lines up to the part's empty line, and the part ends at
// the line end in front of the first boundary mark (every line of the part
// keeps its own line end). A part with no boundary mark after it runs to the
// end of the text; a text that runs out of line ends among the part's header
// lines keeps its last line. A blank before a soft line break at a line's end
// is removed together with the break, so the line end stays; the part is then
// decoded as quoted-printable (DecodeQuotedText) whatever its encoding says.
std::string ExtractBody(std::string_view text);

// Removes every "?=", decodes quoted-printable, then turns the ISO-8859-2
// codes of š, Š, ť and ľ into their Windows-1250 codes. ž and Ž (0xBE, 0xAE)
// are left as they are.
std::string DecodeQuotedText(std::string_view text);

// Decodes the MIME encoded words of a sender or subject header. A value
// without "=?" comes back unchanged. Otherwise the words from the first "=?"
// on are decoded into the character set of the first of the 24 known charset
// names found among them (ISO-8859-1 to -15, windows-1250 to -1258, UTF-7,
// UTF-8), so a word keeps the bytes of its own set; then the ISO-8859-2 codes
// of š and Š become their Windows-1250 codes.
std::string DecodeHeaderText(std::string_view text);

}  // namespace tarabuk
