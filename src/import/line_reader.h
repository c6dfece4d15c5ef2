#pragma once
// Reads a text file line by line. A line ends at CR LF, at LF or at a lone
// CR; the line end is not part of the line. A line longer than the limit
// keeps its first characters and the rest is skipped (a binary file is not
// read into memory whole).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

class LineReader {
public:
  static constexpr std::size_t kMaxLine = 1 << 20;

  // Fails (isOpen false) for a missing or unreadable file and for a folder.
  explicit LineReader(const std::filesystem::path& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // True once the last line has been read.
  bool eof();
  // The next line; its length as it stood in the file (before any cut).
  std::string readLine(std::size_t* lengthInFile = nullptr);
  // The same line without a copy of its own: the text stays valid only until
  // the next call of nextLine, readLine or eof.
  std::string_view nextLine(std::size_t* lengthInFile = nullptr);
  void close();

private:
  bool fill();
  // Where the first line end at or after begin_ lies in the buffer; end_
  // when the buffer holds none.
  std::size_t lineEnd();
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  // A line that runs over the buffer's end is gathered here.
  std::string carried_;
  bool atEnd_ = false;
};

}  // namespace tarabuk
