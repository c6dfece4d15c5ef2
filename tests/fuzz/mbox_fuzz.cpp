// Reading an mbox file of any bytes (plain or gzip), a message file or a
// Maildir folder, and every message in it, as the mbox import does: the
// reader ends, no message passes its cap, and what a message gives is one
// line for sender and subject, a day that the date format writes and reads
// back, and a text whose lines all end in CR LF. An input that begins with
// "EML\n" is written as one .eml file, one that begins with "MAILDIR\n" as
// a Maildir folder with a message file for each piece between "\n\0\n";
// any other input is an mbox file.
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "import/html_text.h"
#include "util/list_tag.h"
#include "import/mail_message.h"
#include "import/mbox_reader.h"
#include "import/message_reader.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

bool oneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

bool crLfLines(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
  }
  return s.empty() || s.ends_with("\r\n");
}

}  // namespace

namespace {

// Where the input is written, in the shape its first line asks for.
std::string writeShaped(std::string_view input) {
  const std::string folder = fuzz::ScratchFolder();
  std::error_code ec;
  if (input.starts_with("EML\n")) {
    const std::string path = folder + "/message.eml";
    fuzz::WriteScratchFile(path, input.substr(4));
    return path;
  }
  if (input.starts_with("MAILDIR\n")) {
    const std::string maildir = folder + "/Maildir";
    std::filesystem::remove_all(maildir, ec);
    std::filesystem::create_directories(maildir + "/cur", ec);
    std::filesystem::create_directories(maildir + "/new", ec);
    std::string_view rest = input.substr(8);
    for (int i = 0;; ++i) {
      const std::size_t end = rest.find(std::string_view("\n\0\n", 3));
      // Odd pieces arrived and were seen (cur/, every third one trashed),
      // even ones are new.
      const std::string name = (i % 2 ? "/cur/" : "/new/") + std::to_string(1700000000 + i) + ".M1.host" +
                               (i % 2 ? (i % 3 ? ":2,S" : ":2,ST") : "");
      fuzz::WriteScratchFile(maildir + name, rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 3);
    }
    return maildir;
  }
  const std::string path = folder + "/archive.mbox";
  fuzz::WriteScratchFile(path, input);
  return path;
}

}  // namespace

FUZZ_TARGET(mbox) {
  const auto reader = OpenMessages(writeShaped(input), MboxQuoting::Mboxrd);
  FUZZ_CHECK(reader->isOpen());
  std::string raw;
  std::size_t count = 0;
  while (reader->next(raw)) {
    FUZZ_CHECK(++count <= input.size() + 1);
    FUZZ_CHECK(raw.size() <= MboxReader::kMaxMessage);
    const MailMessage m = ParseMailMessage(raw, PostmarkSender(reader->postmark()));
    FUZZ_CHECK(oneLine(m.name) && oneLine(m.address) && oneLine(m.subject));
    FUZZ_CHECK(crLfLines(m.text));
    if (m.day) FUZZ_CHECK(ShortDateFormat().parse(ShortDateFormat().format(*m.day)) == m.day);
    (void)WithoutListTag(m.subject, {"ODP:"});
  }
  FUZZ_CHECK(reader->bytesRead() <= reader->totalBytes());
  FUZZ_CHECK(reader->totalBytes() <= input.size());
  (void)HtmlToText(input);
}
