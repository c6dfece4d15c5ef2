// Reading a text export of any bytes as the text import reads it, every
// post's header and body decoded: the reader ends, every line is taken once,
// and a post's date is one the date format reads back.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "import/export_lines.h"
#include "import/line_reader.h"
#include "import/message_decoding.h"
#include "import/post_record.h"
#include "util/date.h"

using namespace tarabuk;

FUZZ_TARGET(text_import) {
  static const bool formatSet = [] {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    return true;
  }();
  (void)formatSet;
  const std::string path = fuzz::ScratchFolder() + "/export.txt";
  fuzz::WriteScratchFile(path, input);
  static const std::vector<std::string> prefixes = {"RE:", "ODP:", "AW:"};

  LineReader reader(path);
  FUZZ_CHECK(reader.isOpen());
  std::size_t taken = 0;
  const auto onLine = [&](std::size_t length) { taken += length; };
  std::size_t first = 0;
  if (!IsExportStart(reader.nextLine(&first))) return;
  taken += first;
  ExportPostReader posts(reader, prefixes);
  std::string body;
  std::size_t count = 0;
  while (!reader.eof()) {
    FUZZ_CHECK(++count <= input.size() + 1);  // every post takes a line at least
    ImportedPost post;
    if (!posts.readHeader(post, onLine)) break;
    posts.readBody(body, onLine);
    if (!post.date.empty()) FUZZ_CHECK(ShortDateFormat().parse(post.date).has_value());
    std::size_t cr = 0;
    while (cr < body.size() && body[cr] == '\r') ++cr;
    const std::string text = ExtractBody(std::string_view(body).substr(cr), posts.bodyDeclaration());
    FUZZ_CHECK(text.size() <= 4 * body.size() + 64);
  }
  // The lengths in the file of the lines taken never pass the file.
  FUZZ_CHECK(taken <= input.size());
}
