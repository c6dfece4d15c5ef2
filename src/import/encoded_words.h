#pragma once
// MIME encoded words (RFC 2047) in header values: "=?charset?B?...?=" and
// "=?charset?Q?...?=".
#include <string>
#include <string_view>

namespace tarabuk {

// Replaces every encoded word of text by its decoded bytes, converted from
// the word's own character set into `target` (convertCharset). "B" words are
// base64, "Q" words quoted-printable with "_" standing for a blank; both
// letters count in either case. Text outside the words stays as it is; the
// blanks and line ends between two words are dropped (RFC 2047), and the
// bytes of words in a row that name one character set are converted
// together, so a letter split between them comes out whole. A word whose
// form is broken, or whose character set is unknown, stays as written. Reads nothing past the end of
// text and takes time in proportion to its length.
std::string decodeEncodedWords(std::string_view text, std::string_view target);

// Base64 (RFC 2045), lenient as mail needs it: bytes outside the alphabet are
// passed over, decoding stops at the first "=", and bits that do not fill a
// whole byte at the end are dropped.
std::string decodeBase64(std::string_view text);

}  // namespace tarabuk
