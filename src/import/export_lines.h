#pragma once
// The lines of a text export of the conference's mail: the marks that never
// reach a post's text, the sender of a "From:" line, and the reading of one
// post after another as the import takes them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/line_reader.h"
#include "import/mime_header.h"
#include "import/post_record.h"
#include "import/thread_headers.h"

namespace tarabuk {

// Whether the first line of a file shows it to be an export: it holds
// "Received:" or "X-POP3-Rcpt:".
bool IsExportStart(std::string_view firstLine);

// "X-POP3-Rcpt:", "Received:", the end-of-message marks and a row of 79 "=".
bool IsMarkLine(std::string_view line);

// Fills post.name and post.address from a line that begins with "From:",
// header words decoded.
void ReadSender(std::string_view line, ImportedPost& post);

// Reads the posts of an export that stands after its first line. onLine is
// called with the length in the file of every line, once the line is taken.
class ExportPostReader {
public:
  ExportPostReader(LineReader& lines, const std::vector<std::string>& replyPrefixes)
      : lines_(lines), replyPrefixes_(replyPrefixes) {}

  // The header lines up to the first blank one: the date, the sender and the
  // subject go into post, what they say about the body into
  // bodyDeclaration(). False when the file ends inside them.
  template <typename OnLine>
  bool readHeader(ImportedPost& post, OnLine&& onLine) {
    mime_.clear();
    cut_ = false;
    fromLine_.reset();
    subjectLine_.reset();
    messageIdPending_ = false;
    thread_.clear();
    for (;;) {
      std::size_t length = 0;
      const std::string_view line = lines_.nextLine(&length);
      onLine(length);
      cut_ = cut_ || length > line.size();
      takeHeaderLine(line, post);
      mime_.takeLine(line);
      // Decided before eof(), which may refill the buffer the line stands in.
      const bool blank = isBlankLine(line);
      const bool end = lines_.eof();
      if (end || blank) finishHeader(post);
      if (end) return false;
      if (blank) return true;
    }
  }

  // The body up to the next post's first line or the end of the file: every
  // line but the marks, its blanks at the end cut off and a CR after it.
  // body is emptied first.
  template <typename OnLine>
  void readBody(std::string& body, OnLine&& onLine) {
    body.clear();
    for (;;) {
      std::size_t length = 0;
      const std::string_view line = lines_.nextLine(&length);
      cut_ = cut_ || length > line.size();
      takeBodyLine(line, body);
      onLine(length);
      if (line.starts_with("Received:")) return;
      const bool nextPost = line.starts_with("X-POP3-Rcpt:");
      if (lines_.eof() || nextPost) return;
    }
  }

  // The body of a post that is not stored passed over: its lines are read
  // up to the next post's first line, as readBody() reads them, and none
  // is kept.
  template <typename OnLine>
  void skipBody(OnLine&& onLine) {
    for (;;) {
      std::size_t length = 0;
      const std::string_view line = lines_.nextLine(&length);
      onLine(length);
      if (line.starts_with("Received:")) return;
      const bool nextPost = line.starts_with("X-POP3-Rcpt:");
      if (lines_.eof() || nextPost) return;
    }
  }

  // Whether a line of the post last read was longer than the reader keeps
  // (LineReader::kMaxLine): the post is stored cut short.
  bool cut() const { return cut_; }

  // The character set and encoding the last header read declares.
  BodyDeclaration bodyDeclaration() const { return mime_.declaration(); }

private:
  void takeHeaderLine(std::string_view line, ImportedPost& post);
  // The sender and the subject, read once the whole block has been seen:
  // raw 8-bit text in them is in the character set the block declares.
  void finishHeader(ImportedPost& post) const;
  static void takeBodyLine(std::string_view line, std::string& body);
  static bool isBlankLine(std::string_view line);

  LineReader& lines_;
  const std::vector<std::string>& replyPrefixes_;
  MimeHeaderScan mime_;
  ThreadHeaderScan thread_;
  std::optional<std::string> fromLine_;
  std::optional<std::string> subjectLine_;
  bool messageIdPending_ = false;
  bool cut_ = false;  // "Message-ID:" stood alone; its value is on the next line
};

}  // namespace tarabuk
