#include "import/charset_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace tarabuk {

namespace {

// Every conversion goes through UTF-32 in two steps, so that in the second
// step a character the target lacks is exactly one 4-byte unit to skip.
constexpr const char* kPivot = "UTF-32LE";
constexpr std::size_t kMaxNameLength = 40;

std::optional<std::string> NormalName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return std::nullopt;
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return std::nullopt;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Names that mail programs write and iconv does not know.
  if (out == "X-CP1250") return "WINDOWS-1250";
  if (out == "UNICODE-1-1-UTF-7") return "UTF-7";
  return out;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// Open descriptors are kept for the whole run: a few dozen at most, since
// only names iconv accepts are stored, and opening one is far dearer than
// converting a header.
class ConverterCache {
 public:
  iconv_t get(const std::string& from, const std::string& to) {
    auto key = std::make_pair(from, to);
    if (auto it = open_.find(key); it != open_.end()) return static_cast<iconv_t>(it->second.get());
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    open_.emplace(std::move(key), IconvHandle(cd));
    return cd;
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, IconvHandle> open_;
};

ConverterCache& Cache() {
  static ConverterCache cache;
  return cache;
}

bool IsOpen(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// Runs cd over in and flushes its shift state. Where cd refuses the input
// (invalid, incomplete, or not representable in the target), onRefused says
// what to write instead and how many input bytes to pass over; at least one
// is passed over, so the loop always ends.
template <typename OnRefused>
std::string Run(iconv_t cd, std::string_view in, OnRefused onRefused) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(in.size() * 2 + 64, '\0');
  std::size_t used = 0;
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  auto call = [&](char** from, std::size_t* fromLeft) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t r = iconv(cd, from, fromLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    return r != static_cast<std::size_t>(-1);
  };
  while (srcLeft > 0) {
    if (call(&src, &srcLeft)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    std::size_t skip = 1;
    const std::string emit = onRefused(std::string_view(src, srcLeft), skip);
    skip = std::clamp<std::size_t>(skip, 1, srcLeft);
    if (out.size() - used < emit.size()) out.resize(out.size() * 2 + emit.size());
    out.replace(used, emit.size(), emit);
    used += emit.size();
    src += skip;
    srcLeft -= skip;
  }
  while (!call(nullptr, nullptr) && errno == E2BIG) out.resize(out.size() * 2);
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::string> convertCharset(std::string_view text, std::string_view from,
                                          std::string_view to) {
  const auto fromName = NormalName(from);
  const auto toName = NormalName(to);
  if (!fromName || !toName) return std::nullopt;
  if (*fromName == *toName) return std::string(text);

  ConverterCache& cache = Cache();
  std::lock_guard lock(cache.mutex());
  iconv_t decode = cache.get(*fromName, kPivot);
  iconv_t encode = cache.get(kPivot, *toName);
  if (!IsOpen(decode) || !IsOpen(encode)) return std::nullopt;

  static constexpr char kQuestionUtf32[4] = {'?', 0, 0, 0};
  const std::string unicode = Run(decode, text, [](std::string_view, std::size_t& skip) {
    skip = 1;  // one bad source byte becomes one "?"
    return std::string(kQuestionUtf32, 4);
  });

  // What the target set writes for "?"; a set without it writes nothing.
  std::string question;
  {
    char* src = const_cast<char*>(kQuestionUtf32);
    std::size_t srcLeft = 4;
    char buf[16];
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    iconv(encode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(encode, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
        iconv(encode, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1)) {
      question.assign(buf, sizeof buf - dstLeft);
    }
  }
  static constexpr char kZeroWidthNoBreakUtf32[4] = {'\xFF', '\xFE', 0, 0};
  return Run(encode, unicode, [&](std::string_view rest, std::size_t& skip) {
    skip = rest.size() >= 4 ? 4 : rest.size();
    // The byte order mark at the start of a UTF-8 or UTF-16 text, and the
    // same sign anywhere, has no width: a set without it loses it unseen.
    if (rest.starts_with(std::string_view(kZeroWidthNoBreakUtf32, 4))) return std::string();
    return question;
  });
}

}  // namespace tarabuk
