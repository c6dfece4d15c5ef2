#pragma once
// Quoted-printable (RFC 2045) as mail programs actually write it: lenient,
// never fails, every byte it does not understand passes through.
#include <string>
#include <string_view>

namespace tarabuk {

// "=" and two hexadecimal digits (either case) give the byte they name; "="
// before a line end (CR LF, CR or LF) is a soft line break and goes together
// with the line end; "=" before two other characters leaves one blank in
// place of all three; an "=" with fewer than two characters after it is
// dropped. Every other byte stays.
std::string decodeQuotedPrintable(std::string_view text);

}  // namespace tarabuk
