#include "import/message_reader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

bool endsWithIgnoringCase(const std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// What the first bytes of a file show it to be.
MailPathKind kindOfFile(const fs::path& path) {
  if (endsWithIgnoringCase(path.filename().string(), ".eml")) return MailPathKind::Message;
  std::ifstream in(path, std::ios::binary);
  char head[1024];
  in.read(head, sizeof head);
  std::string_view bytes(head, static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B)
    return MailPathKind::Mbox;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.starts_with("From ")) return MailPathKind::Mbox;
  const std::string_view firstLine = bytes.substr(0, bytes.find_first_of("\r\n"));
  return IsHeaderLine(firstLine) ? MailPathKind::Message : MailPathKind::Mbox;
}

// Maildir keeps a message's flags after ":2," in its name; "T" is trashed,
// kept until the folder is expunged. Some file systems take "!" for ":".
bool trashedInName(const std::string& name) {
  auto info = name.rfind(":2,");
  if (info == std::string::npos) info = name.rfind("!2,");
  return info != std::string::npos && name.find('T', info + 3) != std::string::npos;
}

class MboxMessages : public MessageReader {
public:
  MboxMessages(const fs::path& path, MboxQuoting quoting) : reader_(path, quoting) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    total_ = ec ? 0 : size;
  }
  bool isOpen() const override { return reader_.isOpen(); }
  bool next(std::string& message) override { return reader_.next(message); }
  Status status() const override {
    switch (reader_.status()) {
      case MboxReader::Status::Reading: return Status::Reading;
      case MboxReader::Status::NotMbox: return Status::NotMail;
      case MboxReader::Status::Damaged: return Status::Damaged;
    }
    return Status::Damaged;
  }
  std::string postmark() const override { return reader_.postmark(); }
  bool cut() const override { return reader_.cut(); }
  std::uint64_t doubtfulPostmarks() const override { return reader_.doubtfulPostmarks(); }
  std::uint64_t bytesRead() const override { return reader_.fileBytesRead(); }
  std::uint64_t totalBytes() const override { return total_; }

private:
  MboxReader reader_;
  std::uint64_t total_ = 0;
};

class MessageFiles : public MessageReader {
public:
  MessageFiles(std::vector<fs::path> files, bool single) : files_(std::move(files)) {
    // One message file chosen by itself is opened as a file is.
    if (single) openable_ = std::ifstream(files_.front(), std::ios::binary).good() && !isDirectory(files_.front());
    for (const auto& f : files_) {
      std::error_code ec;
      const auto size = fs::file_size(f, ec);
      if (!ec) total_ += size;
    }
  }
  bool isOpen() const override { return openable_; }
  bool next(std::string& message) override {
    while (at_ < files_.size()) {
      const fs::path& file = files_[at_++];
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        noteUnreadable(file);
        continue;
      }
      // As an mbox message, a message longer than that keeps its first
      // bytes: a huge attachment leaves its text part.
      message.resize(MboxReader::kMaxMessage);
      in.read(message.data(), static_cast<std::streamsize>(message.size()));
      if (in.bad()) {
        noteUnreadable(file);
        continue;
      }
      message.resize(static_cast<std::size_t>(in.gcount()));
      std::error_code ec;
      const auto size = fs::file_size(file, ec);
      read_ += ec ? message.size() : size;
      cut_ = !ec && size > message.size();
      deleted_ = trashedInName(file.filename().string());
      return true;
    }
    return false;
  }
  Status status() const override {
    if (files_.empty()) return Status::NotMail;
    return unreadable_ > 0 && at_ >= files_.size() ? Status::Unreadable : Status::Reading;
  }
  bool deleted() const override { return deleted_; }
  bool cut() const override { return cut_; }
  std::uint64_t bytesRead() const override { return read_; }
  std::uint64_t totalBytes() const override { return total_; }
  int unreadable() const override { return unreadable_; }
  fs::path firstUnreadable() const override { return firstUnreadable_; }

private:
  void noteUnreadable(const fs::path& file) {
    if (unreadable_++ == 0) firstUnreadable_ = file;
  }

  std::vector<fs::path> files_;
  bool openable_ = true;
  std::size_t at_ = 0;
  std::uint64_t total_ = 0, read_ = 0;
  bool deleted_ = false;
  bool cut_ = false;
  int unreadable_ = 0;
  fs::path firstUnreadable_;
};

}  // namespace

std::vector<fs::path> MessageFilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  const auto take = [&](const fs::path& dir, bool every) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      const std::string name = it->path().filename().string();
      if (name.starts_with(".")) continue;  // a program's own notes, not mail
      if (every || endsWithIgnoringCase(name, ".eml")) files.push_back(it->path());
    }
  };
  if (isDirectory(folder / "cur") || isDirectory(folder / "new")) {
    take(folder / "new", true);
    take(folder / "cur", true);
  } else {
    const std::string name = folder.filename().string();
    take(folder, name == "cur" || name == "new");
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return files;
}

MailPathKind KindOfMailPath(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    if (isDirectory(path / "cur") || isDirectory(path / "new")) return MailPathKind::Maildir;
    return MessageFilesOf(path).empty() ? MailPathKind::Missing : MailPathKind::MessageFolder;
  }
  if (fs::is_regular_file(path, ec)) return kindOfFile(path);
  return MailPathKind::Mbox;  // the mbox reader says it cannot be opened
}

std::unique_ptr<MessageReader> OpenMessages(const fs::path& path, MboxQuoting quoting) {
  switch (KindOfMailPath(path)) {
    case MailPathKind::Mbox: return std::make_unique<MboxMessages>(path, quoting);
    case MailPathKind::Maildir:
    case MailPathKind::MessageFolder:
    case MailPathKind::Missing: return std::make_unique<MessageFiles>(MessageFilesOf(path), false);
    case MailPathKind::Message: return std::make_unique<MessageFiles>(std::vector<fs::path>{path}, true);
  }
  return std::make_unique<MboxMessages>(path, quoting);
}

}  // namespace tarabuk
