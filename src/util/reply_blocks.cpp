#include "util/reply_blocks.h"

namespace tarabuk {
namespace {

const std::string& rule() {
  static const std::string line(70, '_');
  return line;
}

}  // namespace

std::string ReplyBlock(const std::string& sender, const std::string& address, const std::string& text) {
  return "\r" + rule() + "\r" + sender + ", e-mail:" + address + "\r" + rule() + "\r\r" + text;
}

std::size_t ReplyBlockAddressAt(const std::string& sender) {
  return 1 + rule().size() + 1 + sender.size() + std::string_view(", e-mail:").size();
}

int CountReplyBlocks(std::string_view text) {
  const std::string opening = "\r" + rule() + "\r";
  const std::string closing = "\r" + rule() + "\r\r";
  int count = 0;
  std::size_t at = text.find(opening);
  while (at != std::string_view::npos) {
    const std::size_t line = at + opening.size();
    const std::size_t end = text.find('\r', line);
    const bool header = end != std::string_view::npos &&
                        text.substr(line, end - line).find(", e-mail:") != std::string_view::npos &&
                        text.substr(end, closing.size()) == closing;
    if (header) ++count;
    at = text.find(opening, header ? end + closing.size() : at + 1);
  }
  return count;
}

}  // namespace tarabuk
