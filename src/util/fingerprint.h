#pragma once
// What tells two posts with one sender, day and subject apart: a hash of the
// letters and digits of the text, and a hash of the Message-ID. Both are
// kept with every stored post as 16 hexadecimal digits.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarabuk {

// A hash of the ASCII letters and digits of a Windows-1250 text, case
// folded. Line ends, blanks, punctuation, the case of the first letter and
// every letter outside ASCII (which one reader may decode otherwise than
// another) do not count, so that one message read by any import gives one
// fingerprint.
std::string TextFingerprint(std::string_view text);

// A hash of a Message-ID as a header gives it, with or without its angle
// brackets and blanks around it; "" when there is none.
std::string MessageIdHash(std::string_view messageId);

}  // namespace tarabuk
