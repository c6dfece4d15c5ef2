#include "import/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The first CR or LF in [p, end), or end. Eight bytes at a time: a byte of
// the word is zero after the XOR exactly where it matched, and the lowest
// flag the zero test leaves marks the first zero byte (a false flag can only
// stand above a true one).
const char* firstLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor compares them at once.
  const __m128i cr16 = _mm_set1_epi8('\r'), lf16 = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr16), _mm_cmpeq_epi8(v, lf16)));
    if (hit) return p + std::countr_zero(static_cast<unsigned>(hit));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kCr = kOnes * '\r', kLf = kOnes * '\n';
    for (; end - p >= 8; p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t cr = w ^ kCr, lf = w ^ kLf;
      const std::uint64_t hit = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh;
      if (hit) return p + std::countr_zero(hit) / 8;
    }
  }
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

std::size_t LineReader::lineEnd() {
  const char* base = buffer_.data();
  return static_cast<std::size_t>(firstLineEnd(base + begin_, base + end_) - base);
}

std::string_view LineReader::nextLine(std::size_t* lengthInFile) {
  std::size_t length = 0;
  bool carrying = false;  // part of the line came from an earlier buffer
  std::string_view line;
  carried_.clear();
  while (fill()) {
    const std::size_t stop = lineEnd();
    const char* start = buffer_.data() + begin_;
    const std::size_t n = stop - begin_;
    length += n;
    if (stop == end_) {
      if (carried_.size() < kMaxLine) carried_.append(start, std::min(n, kMaxLine - carried_.size()));
      carrying = true;
      begin_ = end_;
      continue;
    }
    if (carrying) {
      if (carried_.size() < kMaxLine) carried_.append(start, std::min(n, kMaxLine - carried_.size()));
      line = carried_;
    } else {
      line = std::string_view(start, std::min(n, kMaxLine));
    }
    const char terminator = buffer_[stop];
    begin_ = stop + 1;
    if (terminator == '\r') {
      // Looking for the LF of a CR LF may refill the buffer under the line.
      if (begin_ == end_ && !carrying) line = carried_.assign(line);
      if (fill() && buffer_[begin_] == '\n') ++begin_;
    }
    if (lengthInFile) *lengthInFile = length;
    return line;
  }
  if (lengthInFile) *lengthInFile = length;
  return carrying ? std::string_view(carried_) : std::string_view();
}

std::string LineReader::readLine(std::size_t* lengthInFile) { return std::string(nextLine(lengthInFile)); }

}  // namespace tarabuk
