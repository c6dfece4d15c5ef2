// Reading an mbox file of any bytes (plain or gzip) and every message in it
// as the mbox import does: the reader ends, no message passes its cap, and
// what a message gives is one line for sender and subject, a day that the
// date format writes and reads back, and a text whose lines all end in CR LF.
#include <string>

#include "fuzz_target.h"
#include "import/html_text.h"
#include "util/list_tag.h"
#include "import/mail_message.h"
#include "import/mbox_reader.h"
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

FUZZ_TARGET(mbox) {
  const std::string path = fuzz::ScratchFolder() + "/archive.mbox";
  fuzz::WriteScratchFile(path, input);
  MboxReader reader(path);
  FUZZ_CHECK(reader.isOpen());
  std::string raw;
  std::size_t count = 0;
  while (reader.next(raw)) {
    FUZZ_CHECK(++count <= input.size() + 1);
    FUZZ_CHECK(raw.size() <= MboxReader::kMaxMessage);
    const MailMessage m = ParseMailMessage(raw, PostmarkSender(reader.postmark()));
    FUZZ_CHECK(oneLine(m.name) && oneLine(m.address) && oneLine(m.subject));
    FUZZ_CHECK(crLfLines(m.text));
    if (m.day) FUZZ_CHECK(ShortDateFormat().parse(ShortDateFormat().format(*m.day)) == m.day);
    (void)WithoutListTag(m.subject, {"ODP:"});
  }
  FUZZ_CHECK(reader.fileBytesRead() <= input.size());
  (void)HtmlToText(input);
}
