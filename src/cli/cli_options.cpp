#include "cli/cli_options.h"

#include "platform/user_folders.h"

namespace tarabuk {

const char* const kCliUsage =
    "usage: tarabuk-cli [--dir DIR] [--settings FILE] [--registry FILE] [--date-format FMT] COMMAND\n"
    "  import-txt FILE...     import posts from text exports of mail\n"
    "  import-oe              import posts from the Outlook Express folders of the settings\n"
    "  import-mbox [--mboxo] FILE...\n"
    "                         import posts from mbox archives, plain or gzip-compressed;\n"
    "                         --mboxo when only \">From \" lines of the files are quoted\n"
    "  check                  read every file of both tables and the move journal; report damage\n"
    "  repair                 write damaged tables anew from every readable record, keeping the old files\n"
    "  sort                   sort the unsorted posts into discussions\n"
    "  search sorted|unsorted [--from TEXT] [--subject TEXT] [--text TEXT] [--folder NAME]\n"
    "         [--kind all|questions|replies] [--dates FIRST LAST]\n"
    "                         find discussions or unsorted posts; prints them as dump does\n"
    "  dump sorted|unsorted [--filter TEXT] [--index NAME]\n"
    "                         print the selected records as JSON, one per line\n";

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  CliOptions o;
  o.dir = ExecutableFolder();
  o.settings = DefaultSettingsFile();
  std::optional<std::filesystem::path> registry;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) break;
    if (i + 1 == args.size()) {
      error = "option " + a + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (a == "--dir")
      o.dir = value;
    else if (a == "--settings")
      o.settings = value;
    else if (a == "--registry")
      registry = value;
    else if (a == "--date-format")
      o.dateFormat = value;
    else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (i == args.size()) {
    error = "no command";
    return std::nullopt;
  }
  o.command = args[i++];
  o.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  // The registry file lies beside the settings file unless given.
  o.registry = registry ? *registry : o.settings.parent_path() / "Tarabuk.reg";
  return o;
}

}  // namespace tarabuk
