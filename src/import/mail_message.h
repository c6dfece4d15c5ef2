#pragma once
// One mail message read with the MIME library: the sender, the subject, the
// local day of its date and its readable text, all in Windows-1250.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/date.h"

namespace tarabuk {

struct MailMessage {
  enum class TextSource { Plain, Html, None };

  std::string name;     // the sender's name; the address when the message gives none
  std::string address;  // the sender's address
  std::string subject;  // encoded words decoded, on one line
  std::string messageId;  // the Message-ID header as it stands; "" when there is none
  std::string inReplyTo;  // the In-Reply-To and References headers as they stand
  std::string references;
  std::optional<Date> day;  // the Date header's moment as a local day
  std::string text;     // lines end in CR LF
  TextSource textSource = TextSource::None;
  // The mail program deleted it and keeps it only until the folder is
  // compacted (Thunderbird's X-Mozilla-Status with its expunged flag).
  bool deleted = false;
};

// Reads a message (its header, an empty line, its body; lines end in LF or
// CR LF). Of a header that comes twice, the first counts. The text is the
// first text/plain part that is no attachment, or else the text of the first
// text/html part; a part whose Content-Type names no type and subtype counts
// as text/plain (with the charset it gives, if any). Its transfer encoding is
// undone and its characters converted from the part's charset, also where
// its bytes are all ASCII (UTF-7, ISO-2022-JP), a letter that Windows-1250
// lacks becoming "?". A part without a charset, or with one nobody knows, is
// read as UTF-8 when it is valid UTF-8, else as Windows-1250 when it holds
// bytes 0x80-0x9F, else as ISO-8859-2.
// fallbackSender ("jan.novak at post.sk") stands in when there is no usable
// From header. An address written "jan.novak at post.sk", as list archives
// hide them, is read back as "jan.novak@post.sk".
// wantsText, when given, sees the message with its sender, subject and day
// before its text is read, and tells whether to read it (an importer skips
// the decoding of a message it has stored already).
// With headerFirst, the header block is read alone before wantsText is
// asked, and the whole message only when its text is wanted: cheaper where
// most messages are not (an archive read again), dearer where most are.
MailMessage ParseMailMessage(std::string_view message, std::string_view fallbackSender = {},
                             const std::function<bool(const MailMessage&)>& wantsText = {},
                             bool headerFirst = false);

// The sender of an mbox "From " line ("From jan@x.sk  Mon Mar 4 ..."): the
// word after "From ", or the hidden "name at domain" form.
std::string PostmarkSender(std::string_view postmark);

}  // namespace tarabuk
