#pragma once
// The command line of tarabuk-cli.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarabuk {

struct CliOptions {
  std::filesystem::path dir;       // tables and tree file
  std::filesystem::path settings;  // Tarabuk.ini
  std::filesystem::path registry;  // Tarabuk.reg
  std::string dateFormat;          // empty: the locale's
  std::string command;
  std::vector<std::string> arguments;  // what follows the command
};

// Empty, with the reason in error, for a usage error.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kCliUsage;

}  // namespace tarabuk
