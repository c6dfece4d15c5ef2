#pragma once
// The messages of one path given to the mbox import, one at a time: an mbox
// file (plain or gzip), or the one-file-per-message stores of mail programs
// that write no mbox (mutt, KMail, Evolution, notmuch and mu users): a
// Maildir folder (its cur/ and new/), a folder of .eml files, or a single
// message file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/mbox_reader.h"

namespace tarabuk {

enum class MailPathKind {
  Mbox,         // a file that is no single message: read as mbox
  Maildir,      // a folder with cur/ or new/
  MessageFolder,  // a folder of .eml files (or Maildir's own cur/ or new/)
  Message,      // one .eml file, or a file that begins with a header line
  Missing,      // nothing there, or a folder without messages
};
MailPathKind KindOfMailPath(const std::filesystem::path& path);

class MessageReader {
public:
  enum class Status {
    Reading,     // no fault so far
    NotMail,     // neither an mbox file nor a folder or file of messages
    Damaged,     // the compressed stream or the file cannot be read further
    Unreadable,  // some message files of a folder could not be read
  };
  virtual ~MessageReader() = default;
  // False for a missing or unreadable path.
  virtual bool isOpen() const = 0;
  // The next message, header and body; false at the end or at a fault.
  virtual bool next(std::string& message) = 0;
  virtual Status status() const = 0;
  // The mbox "From " line of the message last read; "" where there is none.
  virtual std::string postmark() const { return {}; }
  // The mail program marked the message last read as deleted (Maildir's
  // "T" flag); mbox readers tell it from the message's own header.
  virtual bool deleted() const { return false; }
  // Bytes consumed so far and in all, for the progress bar (compressed
  // bytes for a gzip file).
  virtual std::uint64_t bytesRead() const = 0;
  virtual std::uint64_t totalBytes() const = 0;
  // The message last read was longer than MboxReader::kMaxMessage: only
  // its first bytes were read.
  virtual bool cut() const = 0;
  // mbox "From " lines kept in a message's text because no header line
  // followed them: each may begin a message the reader could not tell.
  virtual std::uint64_t doubtfulPostmarks() const { return 0; }
  // The message files that could not be read, and the first of them.
  virtual int unreadable() const { return 0; }
  virtual std::filesystem::path firstUnreadable() const { return {}; }
};

std::unique_ptr<MessageReader> OpenMessages(const std::filesystem::path& path, MboxQuoting quoting);

// The message files of a folder in the order they arrived: a Maildir's new/
// and cur/ together, or a folder's .eml files (every file in a folder named
// cur or new), by name (Maildir names begin with the time of arrival).
std::vector<std::filesystem::path> MessageFilesOf(const std::filesystem::path& folder);

}  // namespace tarabuk
