#pragma once
// The fields the duplicate test needs, read straight from a message's
// header lines as the text export's reader reads them, without the MIME
// library: an archive read again is mostly messages stored already, and
// this tells most of them for a fraction of a full parse. Only a "stored"
// verdict is taken from it; any other message is read fully.
#include <optional>
#include <string_view>
#include <vector>

#include "import/post_record.h"

namespace tarabuk {

// Sender, subject (as the imports store it), day and Message-ID of a
// message (header, an empty line, body); nullopt where these lines cannot
// stand for what the full reading gives: no From or Date line, a date
// that does not read, raw 8-bit text in them that is not UTF-8 or stands
// beside another declared set, or a mail program's status header that may
// mark the message deleted.
std::optional<ImportedPost> PostOfHeaderLines(std::string_view message, const std::vector<std::string>& replyPrefixes);

}  // namespace tarabuk
