#include "import/line_reader.h"

#include <algorithm>
#include <system_error>

namespace tarabuk {

LineReader::LineReader(const std::filesystem::path& path) : buffer_(1 << 16) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  file_ = std::fopen(path.c_str(), "rb");
}

LineReader::~LineReader() { close(); }

void LineReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool LineReader::fill() {
  if (begin_ < end_) return true;
  if (!file_ || atEnd_) return false;
  const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  begin_ = 0;
  end_ = n;
  if (n == 0) atEnd_ = true;
  return n > 0;
}

bool LineReader::eof() { return !fill(); }

std::string LineReader::readLine(std::size_t* lengthInFile) {
  std::string line;
  std::size_t length = 0;
  while (fill()) {
    const char* start = buffer_.data() + begin_;
    const char* stop = buffer_.data() + end_;
    const char* p = start;
    while (p < stop && *p != '\n' && *p != '\r') ++p;
    const std::size_t n = static_cast<std::size_t>(p - start);
    if (line.size() < kMaxLine) line.append(start, std::min(n, kMaxLine - line.size()));
    length += n;
    begin_ += n;
    if (p == stop) continue;
    const char terminator = *p;
    ++begin_;
    if (terminator == '\r' && fill() && buffer_[begin_] == '\n') ++begin_;
    break;
  }
  if (lengthInFile) *lengthInFile = length;
  return line;
}

}  // namespace tarabuk
