#pragma once
// From raw mail text to the text that is stored and shown. All texts are
// 8-bit (Windows-1250 once decoded); none of these functions fails.
#include <string>
#include <string_view>

#include "import/mime_header.h"

namespace tarabuk {

// The readable text of a message body (lines ending in CR) or of a raw
// message as Outlook Express stores it (lines ending in CR LF), in
// Windows-1250. `message` is what the message's own header lines declare
// (empty when they are not known).
//
// A text that begins with one of the preamble sentences mail programs write
// in front of a multi-part message gives its first part: the first two lines
// are dropped, then the lines up to the part's empty line, and the part ends
// at the line end in front of the first boundary mark (every line of the
// part keeps its own line end); where none of those marks follows, at the
// boundary the message declares, else at the end of the text. A text that
// runs out of line ends among the part's header lines keeps its last line. A
// blank before a soft line break at a line's end is removed together with
// the break, so the line end stays; the part is then decoded as
// quoted-printable unless it says base64 (decoded as such) or 7bit, 8bit or
// binary (left as it is). A first part that is itself made of parts gives its own first part.
//
// Without a preamble, a message that declares parts and a boundary gives its
// first part by that boundary, decoded as the part's header says; a
// single-part message that declares quoted-printable or base64 is decoded as
// declared. A text that holds the header line "Content-Transfer-Encoding:
// quoted-printable" is taken as a raw message whose header runs to its first
// empty line, and its rest as a first part as above, unless the message says
// 7bit, 8bit or binary.
//
// Decoded text is converted from the character set that its part or the
// message declares; one that declares none gets the four letter fix-ups of
// DecodeQuotedText. A body that is neither made of parts nor encoded is
// converted from its declared set and is otherwise left as it is; a body
// that is not made of parts has its first letter upper-cased.
std::string ExtractBody(std::string_view text, const BodyDeclaration& message = {});

// Removes every "?=", decodes quoted-printable, then turns the ISO-8859-2
// codes of š, Š, ť and ľ into their Windows-1250 codes. ž and Ž (0xBE, 0xAE)
// are left as they are.
std::string DecodeQuotedText(std::string_view text);

// Decodes the MIME encoded words of a sender or subject header, each from
// its own character set into Windows-1250 ("?" for a character that has no
// place there). Text outside the words stays as it is; a value without "=?"
// comes back unchanged.
std::string DecodeHeaderText(std::string_view text);

}  // namespace tarabuk
