#include "util/reply_blocks.h"

namespace tarabuk {
namespace {

const std::string& rule() {
  static const std::string line(70, '_');
  return line;
}

const std::string& opening() {
  static const std::string text = "\r" + rule() + "\r";
  return text;
}

const std::string& closing() {
  static const std::string text = "\r" + rule() + "\r\r";
  return text;
}

constexpr std::string_view kAddressMark = ", e-mail:";

}  // namespace

std::string ReplyBlock(const std::string& sender, const std::string& address, const std::string& text) {
  return "\r" + rule() + "\r" + sender + std::string(kAddressMark) + address + "\r" + rule() + "\r\r" + text;
}

std::optional<ReplyBlockAt> NextReplyBlock(std::string_view text, std::size_t from) {
  std::size_t at = from < text.size() ? text.find(opening(), from) : std::string_view::npos;
  while (at != std::string_view::npos) {
    const std::size_t line = at + opening().size();
    const std::size_t end = text.find('\r', line);
    if (end != std::string_view::npos && text.substr(end, closing().size()) == closing()) {
      const std::string_view header = text.substr(line, end - line);
      // An address holds no ", e-mail:"; a sender might.
      const std::size_t mark = header.rfind(kAddressMark);
      if (mark != std::string_view::npos) {
        ReplyBlockAt block;
        block.start = at;
        block.header = line;
        block.headerEnd = end;
        block.textStart = end + closing().size();
        block.sender = header.substr(0, mark);
        block.address = header.substr(mark + kAddressMark.size());
        return block;
      }
    }
    at = text.find(opening(), at + 1);
  }
  return std::nullopt;
}

std::size_t ReplyBlockAddressAt(const std::string& sender) {
  return 1 + rule().size() + 1 + sender.size() + std::string_view(", e-mail:").size();
}

int CountReplyBlocks(std::string_view text) {
  int count = 0;
  for (auto block = NextReplyBlock(text); block; block = NextReplyBlock(text, block->textStart)) ++count;
  return count;
}

}  // namespace tarabuk
