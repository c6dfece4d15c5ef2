#pragma once
// One fuzz target, built two ways from the same source:
//
// - with TARABUK_FUZZ_ENGINE (scripts/fuzz.sh: clang, libFuzzer, ASan and
//   UBSan), FUZZ_TARGET is libFuzzer's entry and a failed FUZZ_CHECK aborts,
//   so the fuzzer keeps the input;
// - otherwise the targets register themselves under their name, and the
//   ordinary test fuzz_corpus replays every file of tests/fuzz/corpus/NAME/
//   through target NAME, a failed FUZZ_CHECK failing the test with the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarabuk::fuzz {

using TargetFunction = void (*)(std::string_view input);

// Where the replay finds the targets; returns true so it can initialise a
// static.
bool RegisterTarget(const char* name, TargetFunction function);

class CheckFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// A scratch folder of this process, made once, emptied by no one but the
// targets themselves; its files are rewritten by every input.
const std::string& ScratchFolder();
// Replaces the file's bytes.
void WriteScratchFile(const std::string& path, std::string_view bytes);
// The file's bytes; empty when there is none.
std::string ReadScratchFile(const std::string& path);

}  // namespace tarabuk::fuzz

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) ::tarabuk::fuzz::Fail(__FILE__, __LINE__, "check failed: " #condition); \
  } while (0)

#ifdef TARABUK_FUZZ_ENGINE
#define FUZZ_TARGET(name)                                                               \
  static void name##Input(std::string_view input);                                      \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {   \
    name##Input(std::string_view(reinterpret_cast<const char*>(data), size));           \
    return 0;                                                                           \
  }                                                                                     \
  static void name##Input(std::string_view input)
#else
#define FUZZ_TARGET(name)                                                                    \
  static void name##Input(std::string_view input);                                           \
  [[maybe_unused]] static const bool name##Registered =                                      \
      ::tarabuk::fuzz::RegisterTarget(#name, &name##Input);                                  \
  static void name##Input(std::string_view input)
#endif
