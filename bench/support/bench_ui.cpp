#include "support/bench_ui.h"

#include "util/cp1250.h"

namespace tarabuk::bench {

bool YesMessages::question(const std::string&) {
  ++questions;
  return true;
}

void YesMessages::keep(const char* title, const std::string& text) {
  ++others;
  last = std::string(title) + ": " + cp1250ToUtf8(text);
}

}  // namespace tarabuk::bench
