#pragma once
// Mail as the conference's members send it, made from the benchmark posts:
// the conference's text export (header blocks with "From:", "Date:",
// "Subject:" and, on most posts, "Message-ID:", bodies in Windows-1250, now
// and then a multi-part message with a quoted-printable first part or an
// encoded-word header), and the raw message text an Outlook Express store
// keeps. Also the text import's own way of reading an export, for the peer
// that stores the same posts elsewhere.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "import/mime_header.h"
#include "import/post_record.h"
#include "support/post_data.h"

namespace tarabuk::bench {

// Whether the export and the mbox archive give post number a Message-ID:
// every one but one in ten (a few mail programs and gateways write none).
bool HasMessageId(std::size_t number);

// "Mon, 13 Jan 2003 09:15:02 +0100" for the day and a time of day.
std::string MailDate(Date day, int secondOfDay);

// Writes the posts, in their order, as one text export. Returns its size.
std::uint64_t WriteTextExport(const std::filesystem::path& file, const std::vector<BenchPost>& posts);

// The whole message as a mail program receives it: header lines, an empty
// line, the body (CR LF line ends).
std::string RawMessage(const BenchPost& post, std::size_t number);

// A post's body as the export holds it (lines ended by CR, mark lines left
// out) and what its header declares about it.
struct RawBody {
  std::string text;
  BodyDeclaration declared;
};

// Reads an export the way the text import does: for each post with a
// readable date, the fields it stores and the raw body. FinishBody turns the
// raw body into the stored text. False when the file cannot be opened or
// does not start like an export.
bool ReadTextExport(const std::filesystem::path& file, const std::vector<std::string>& replyPrefixes,
                    const std::function<void(ImportedPost& post, const RawBody& rawBody)>& onPost);
std::string FinishBody(const RawBody& rawBody);

}  // namespace tarabuk::bench
