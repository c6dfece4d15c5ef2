#include "import/mbox_reader.h"

#include <zlib.h>

#include <cstring>
#include <algorithm>
#include <system_error>
#include <vector>

namespace tarabuk {
namespace {

constexpr std::size_t kBufferSize = 1u << 20;
constexpr std::string_view kFrom = "From ";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// As much of a file's start as may stand before its first "From " line
// (empty lines, as some programs write them).
constexpr std::size_t kMaxPrelude = 64 * 1024;

// The start of a first line that may still become "From ...", a byte order
// mark before it.
bool looksLikeFirstLine(std::string_view start) {
  if (start.starts_with(kUtf8Bom)) start.remove_prefix(kUtf8Bom.size());
  else if (kUtf8Bom.starts_with(start)) return true;
  const std::size_t n = std::min(start.size(), kFrom.size());
  return start.substr(0, n) == kFrom.substr(0, n) || start.find_first_not_of("\r") == std::string_view::npos;
}


bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The flag is raised here but not lowered, so one flag can gather many calls. With a cap of 10 and
// 8 bytes held, adding 5 appends 2 and sets it; adding nothing to a full string leaves it alone.
void appendCapped(std::string& to, const char* data, std::size_t size, std::size_t cap, bool& cut) {
  if (to.size() >= cap) {
    cut = cut || size > 0;
    return;
  }
  const std::size_t room = cap - to.size();
  if (size > room) {
    cut = true;
    size = room;
  }
  to.append(data, size);
}

}  // namespace

bool IsPostmarkLine(std::string_view line) {
  if (!line.starts_with(kFrom) || line.size() < kFrom.size() + 6) return false;
  for (std::size_t i = kFrom.size() + 1; i + 3 < line.size(); ++i)
    if (line[i] == ':' && isDigit(line[i - 1]) && isDigit(line[i - 2]) && isDigit(line[i + 1]) &&
        isDigit(line[i + 2]))
      return true;
  return false;
}

bool IsFullPostmarkLine(std::string_view line) {
  if (!IsPostmarkLine(line)) return false;
  std::vector<std::string_view> words;
  // Runs of blanks count as one separator, because asctime pads a one-digit day: "Mar  4" gives
  // "Mar" and "4".
  for (std::size_t at = kFrom.size(); at < line.size();) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  static constexpr std::string_view kDays = "MonTueWedThuFriSatSun";
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto isName = [](std::string_view w, std::string_view names) {
    if (w.size() != 3) return false;
    // Steps by whole names, so that "onT", which straddles two of them, does not match.
    for (std::size_t i = 0; i < names.size(); i += 3)
      if (names.substr(i, 3) == w) return true;
    return false;
  };
  const auto isNumber = [](std::string_view w, std::size_t min, std::size_t max) {
    if (w.size() < min || w.size() > max) return false;
    for (char c : w)
      if (!isDigit(c)) return false;
    return true;
  };
  // The sender, then: weekday, month, day, time, and the year after the
  // time (a zone may stand between them).
  for (std::size_t i = 1; i + 4 < words.size(); ++i) {
    // The start slides along the words, since a sender may itself hold blanks; word 0 always
    // belongs to the sender.
    if (!isName(words[i], kDays) || !isName(words[i + 1], kMonths) || !isNumber(words[i + 2], 1, 2)) continue;
    const std::string_view time = words[i + 3];
    if (time.size() < 5 || time[2] != ':' || !isNumber(time.substr(0, 2), 2, 2)) continue;
    for (std::size_t k = i + 4; k < words.size() && k <= i + 5; ++k)
      if (isNumber(words[k], 4, 4)) return true;
  }
  return false;
}

bool IsHeaderLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] > 32 && line[i] < 127 && line[i] != ':') ++i;
  return i > 0 && i < line.size() && line[i] == ':';
}

struct MboxReader::Stream {
  gzFile file = nullptr;
  ~Stream() {
    if (file) gzclose_r(file);
  }
};

MboxReader::MboxReader(const std::filesystem::path& path, MboxQuoting quoting) : quoting_(quoting) {
  std::error_code ec;
  // The overload with an error code does not throw; a missing file or a folder leaves stream_
  // null, which is what isOpen() tests.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return;
  // zlib reads a file that is not compressed as it stands.
  gzbuffer(file, 256u << 10);
  stream_ = std::make_unique<Stream>();
  stream_->file = file;
  buffer_.resize(kBufferSize);
}

// Has to be defined where Stream is complete, because unique_ptr deletes it here.
MboxReader::~MboxReader() = default;

bool MboxReader::isOpen() const { return stream_ != nullptr; }

// Counts what fill() has taken from the file, so it runs ahead of the message last returned by
// whatever is still unread in buffer_.
std::uint64_t MboxReader::fileBytesRead() const {
  if (!stream_) return 0;
  const z_off64_t at = gzoffset64(stream_->file);
  return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

// Overwrites buffer_, so a caller must first have used or copied the bytes between begin_ and
// end_.
bool MboxReader::fill() {
  begin_ = end_ = 0;
  if (streamEnded_ || status_ != Status::Reading) return false;
  const int n = gzread(stream_->file, buffer_.data(), static_cast<unsigned>(buffer_.size()));
  if (n > 0) {
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  int error = Z_OK;
  const char* text = gzerror(stream_->file, &error);
  // Set at a plain end as well as at a fault, so that gzread is not called again.
  streamEnded_ = true;
  // A stream cut short ends with Z_BUF_ERROR and no data; that is damage too.
  if (n < 0 || error != Z_OK) {
    status_ = Status::Damaged;
    faultText_ = error == Z_ERRNO ? std::strerror(errno) : (text ? text : "read error");
  }
  return false;
}

bool MboxReader::readLine(std::string_view& line) {
  if (hasLookAhead_) {
    hasLookAhead_ = false;
    line = lookAhead_;
    return true;
  }
  carried_.clear();
  bool carrying = false;
  bool longLine = false;
  for (;;) {
    if (begin_ < end_) {
      const char* p = buffer_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end_ - begin_));
      if (lf) {
        const std::size_t length = static_cast<std::size_t>(lf - p);
        begin_ += length + 1;
        if (carrying) {
          appendCapped(carried_, p, length, kMaxMessage, longLine);
          line = carried_;
        } else {
          line = std::string_view(p, length);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
      }
      appendCapped(carried_, p, end_ - begin_, kMaxMessage, longLine);
      carrying = true;
      begin_ = end_;
      // A file that is no mbox is told from its start: a first line that
      // runs on (a compressed stream of zeros) is not read to its end.
      if (!started_ && !looksLikeFirstLine(carried_)) {
        status_ = Status::NotMbox;
        return false;
      }
    }
    if (!fill()) {
      if (!carrying || status_ != Status::Reading) return false;
      // The last line of the file has no line end.
      line = carried_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return true;
    }
  }
}

bool MboxReader::beginsMessage(std::string_view line) {
  // The line read next may replace the buffer or carried_ under line.
  nextPostmark_.assign(line);
  std::string_view after;
  const bool more = readLine(after);
  if (more) {
    lookAhead_.assign(after);
    hasLookAhead_ = true;
  }
  if (more && IsHeaderLine(after)) {
    pendingPostmark_ = true;
    return true;
  }
  ++doubtfulPostmarks_;
  return false;
}

bool MboxReader::next(std::string& message) {
  message.clear();
  cut_ = false;
  if (!stream_ || status_ != Status::Reading) return false;
  std::string_view line;
  if (!started_) {
    bool atFileStart = true;
    std::size_t before = 0;  // bytes of the empty lines before the first one
    while (readLine(line)) {
      before += line.size() + 1;
      if (before > kMaxPrelude) {
        status_ = Status::NotMbox;
        return false;
      }
      // Editors on Windows write a byte order mark before a UTF-8 text.
      if (atFileStart && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
      atFileStart = false;
      if (line.empty()) continue;
      if (!line.starts_with(kFrom)) {
        status_ = Status::NotMbox;
        return false;
      }
      started_ = true;
      postmark_.assign(line);
      break;
    }
    if (!started_) return false;  // an empty file, or one that could not be read
  } else if (pendingPostmark_) {
    postmark_.swap(nextPostmark_);
    pendingPostmark_ = false;
  } else {
    return false;
  }

  // An empty line is held back until the next line shows whether it ends
  // the message (it belongs to the separator then).
  bool heldEmpty = false;
  while (readLine(line)) {
    if (line.starts_with(kFrom)) {
      if (heldEmpty ? IsPostmarkLine(line) : IsFullPostmarkLine(line)) {
        nextPostmark_.assign(line);
        pendingPostmark_ = true;
        break;
      }
      // A postmark without a date tells itself from a body line only by the
      // header that follows it.
      if (heldEmpty) {
        if (beginsMessage(line)) break;
        line = nextPostmark_;
      }
    }
    if (heldEmpty) appendCapped(message, "\n", 1, kMaxMessage, cut_);
    heldEmpty = line.empty();
    if (heldEmpty) continue;
    // Undo the quote of a body line that began with "From ".
    std::size_t quotes = 0;
    while (quotes < line.size() && line[quotes] == '>') ++quotes;
    if (quotes > 0 && line.substr(quotes).starts_with(kFrom) &&
        (quoting_ == MboxQuoting::Mboxrd || quotes == 1))
      line.remove_prefix(1);
    appendCapped(message, line.data(), line.size(), kMaxMessage, cut_);
    appendCapped(message, "\n", 1, kMaxMessage, cut_);
  }
  // The message in hand when the stream broke is incomplete: it is dropped.
  if (status_ != Status::Reading) {
    message.clear();
    return false;
  }
  return true;
}

}  // namespace tarabuk
