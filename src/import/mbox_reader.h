#pragma once
// Reads the messages of an mbox file one at a time, in one pass: a plain
// file or a gzip-compressed one (read as it streams), LF or CR LF line ends.
// A message begins at a "From " line that stands at the start of the file
// or after an empty line and either carries a time of day ("From jan@x.sk
// Mon Mar  4 10:00:00 2024") or is followed by a header line ("From -",
// "From jan@x.sk" of writers that leave out the date), or, for writers that
// leave out the empty line, at a "From " line with the whole date of that
// form; the quoted ">From " lines of the body lose their quote as the
// variant of the file asks. A UTF-8 byte order mark before the first line
// is passed over.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tarabuk {

enum class MboxQuoting {
  // ">From ", ">>From ", ... each lose one ">" (the writer quoted every one).
  Mboxrd,
  // Only ">From " loses its ">" (the writer quoted only "From ").
  Mboxo,
};

class MboxReader {
public:
  // A message longer than this keeps its first bytes and the rest is passed
  // over (a message with a huge attachment keeps its text part, and the file
  // is never held in memory).
  static constexpr std::size_t kMaxMessage = 16u << 20;

  enum class Status {
    Reading,   // no fault so far
    NotMbox,   // the file does not begin with a "From " line
    Damaged,   // the compressed stream or the file cannot be read further
  };

  explicit MboxReader(const std::filesystem::path& path, MboxQuoting quoting = MboxQuoting::Mboxrd);
  ~MboxReader();
  MboxReader(const MboxReader&) = delete;
  MboxReader& operator=(const MboxReader&) = delete;

  // False for a missing or unreadable file and for a folder.
  bool isOpen() const;
  // The next message without its "From " line, lines ending in LF, quotes
  // undone; false at the end of the file or at a fault (see status).
  bool next(std::string& message);
  Status status() const { return status_; }
  // What the library said about a damaged stream (English, for the CLI).
  const std::string& faultText() const { return faultText_; }
  // The "From " line of the message last read, without its line end.
  const std::string& postmark() const { return postmark_; }
  // True when the message last read was longer than kMaxMessage.
  bool cut() const { return cut_; }
  // Bytes of the file consumed so far (compressed bytes for a gzip file).
  std::uint64_t fileBytesRead() const;
  // "From " lines read so far that stand after an empty line but carry no
  // time of day and are not followed by a header line: they stay lines of
  // the message's body ("From what I know, ..."), yet in a file whose
  // writer left out the date each of them may be a message of its own
  // merged into the one before. Counted over the whole file, so that the
  // import can tell the user instead of merging in silence.
  std::uint64_t doubtfulPostmarks() const { return doubtfulPostmarks_; }

private:
  // Reads more of the stream into the buffer; false at its end or a fault.
  bool fill();
  // The next line without its line end (LF, or CR LF); false at the end.
  bool readLine(std::string_view& line);
  // For a "From " line after an empty line without a time of day: reads the
  // line after it and keeps it for readLine; true (and the postmark pending)
  // when that is a header line. Otherwise the "From " line is left in
  // nextPostmark_ for the body and counted as doubtful.
  bool beginsMessage(std::string_view line);

  struct Stream;
  std::unique_ptr<Stream> stream_;
  MboxQuoting quoting_;
  Status status_ = Status::Reading;
  std::string faultText_;
  std::string buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::string carried_;  // a line that runs over the buffer's end
  // A line read ahead to tell whether the "From " line before it begins a
  // message; readLine gives it first.
  std::string lookAhead_;
  bool hasLookAhead_ = false;
  bool streamEnded_ = false;
  bool started_ = false;  // the first "From " line has been met
  bool pendingPostmark_ = false;
  std::string postmark_, nextPostmark_;
  bool cut_ = false;
  std::uint64_t doubtfulPostmarks_ = 0;
};

// True for a line that may begin a message after an empty line: "From ",
// then a sender and a time of day (two digits, ":", two digits).
bool IsPostmarkLine(std::string_view line);
// True for a postmark with the whole date: a sender, then the day of the
// week, the month, the day, the time of day and the year, as asctime writes
// them ("From jan@x.sk Mon Mar  4 10:00:00 2024").
bool IsFullPostmarkLine(std::string_view line);
// True for a header line, "Name: value": a field name of printable ASCII
// without blanks and colons, then a colon (RFC 5322, 2.2).
bool IsHeaderLine(std::string_view line);

}  // namespace tarabuk
