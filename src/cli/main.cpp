#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "usage: tarabuk-cli [--dir DIR] [--settings FILE] [--registry FILE] [--date-format FMT] COMMAND\n"
    "  import-txt FILE...     import posts from text exports of mail\n"
    "  import-oe              import posts from the Outlook Express folders of the settings\n"
    "  sort                   sort the unsorted posts into discussions\n"
    "  dump sorted|unsorted [--filter TEXT] [--index NAME]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
