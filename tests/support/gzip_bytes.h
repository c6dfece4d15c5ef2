#pragma once
// Bytes compressed as one gzip member, as gzip(1) writes them.
#include <string>

namespace tarabuk::test {

std::string GzipBytes(const std::string& bytes);

}  // namespace tarabuk::test
