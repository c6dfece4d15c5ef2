#pragma once
// The lines of a text export of the conference's mail: the marks that never
// reach a post's text, and the sender of a "From:" line.
#include <string>
#include <string_view>

#include "import/post_record.h"

namespace tarabuk {

// "X-POP3-Rcpt:", "Received:", the end-of-message marks and a row of 79 "=".
bool IsMarkLine(std::string_view line);

// Fills post.name and post.address from a line that begins with "From:",
// header words decoded.
void ReadSender(const std::string& line, ImportedPost& post);

}  // namespace tarabuk
