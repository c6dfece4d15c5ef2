// tarabuk-cli: the program's operations without a window, for scripts and
// checks. Exit status 0 when the command ran to its end, 1 when it stopped
// early, 2 for a usage error.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/json_dump.h"
#include "cli/search_arguments.h"
#include "cli/table_commands.h"
#include "discussions/move_journal.h"
#include "discussions/sorting_run.h"
#include "import/mbox_import.h"
#include "import/outlook_import.h"
#include "import/outlook_work.h"
#include "import/text_import.h"
#include "store/post_tables.h"
#include "settings/settings_model.h"
#include "store/store_error.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "platform/command_host.h"
#include "platform/locale_date_format.h"
#include "platform/registry_file.h"
#include "views/search.h"
#include "views/view_filters.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

int usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "tarabuk-cli: %s\n", why.c_str());
  std::fputs(kCliUsage, stderr);
  return 2;
}

// The command line shows no window: of what the commands ask of theirs, it
// sets the questions view's filter, which the sorting run works on, and
// runs the Outlook-running check, which says why it cannot go on where the
// desktop program would ask.
class CliHost : public CommandHost {
 public:
  CliHost(TableCursor& unsorted, OutlookWork& outlook, SettingsModel& settings)
      : unsorted_(unsorted), outlook_(outlook), settings_(settings) {}
  void checkOutlookRunning() override { outlook_.runningCheck(settings_); }
  void showQuestions() override { ApplyUnsortedView(unsorted_, UnsortedView::Questions); }
  void endProgram() override {}
  void repaintSplash() override {}
  void showFolderTree() override {}
  void showChosenFolder() override {}
  void showFirstViews() override {}
  void showCurrentDiscussion() override {}
  void openSettings() override {}

 private:
  TableCursor& unsorted_;
  OutlookWork& outlook_;
  SettingsModel& settings_;
};

struct Session {
  explicit Session(const CliOptions& o)
      : options(o), sorted(SortedTableDef()), unsorted(UnsortedTableDef()), settings(o.settings, o.dir),
        registry(o.registry), outlook(registry, messages) {
    for (TableCursor* c : {&sorted, &unsorted})
      c->setNoticeHandler([this](const std::string& text) { messages.notice(text); });
    OpenPostTables(sorted, unsorted, o.dir);
    // A move between the tables that a kill cut short is finished before
    // any command reads them, as the desktop program's start finishes it,
    // so that dump and search never show a post both unsorted and in a
    // discussion. A mark that cannot be written is told; the next sorting
    // run finishes the move.
    try {
      FinishInterruptedMove(sorted, unsorted);
    } catch (const StoreError& e) {
      messages.notice(e.what());
    }
    // The desktop program takes the option from the settings file at start;
    // so does every command here.
    settings.workWithOutlook =
        settings.settingsFile().readBool(Keys().applicationSection, Keys().workWithOutlookKey, false);
    // Nobody answers here: the check says why it cannot go on instead.
    outlook.mayAsk = false;
    settings.setOutlookStore(&outlook);
  }
  // Writes what is left (the index files) and closes: a write that fails
  // here is the command's error, reported before any success line.
  void closeTables() {
    sorted.close();
    unsorted.close();
  }
  const CliOptions& options;
  TableCursor sorted, unsorted;
  SettingsModel settings;
  CliMessages messages;
  CliProgress progress;
  RegistryFile registry;
  OutlookWork outlook;
  CliHost host{unsorted, outlook, settings};
};

int importTxt(Session& s) {
  if (s.options.arguments.empty()) return usage("import-txt needs at least one file");
  std::vector<std::filesystem::path> files(s.options.arguments.begin(), s.options.arguments.end());
  s.settings.reload();
  TextImport import(s.unsorted, s.settings, s.messages, s.progress);
  import.host = &s.host;
  const TextImportResult r = import.run(files);
  s.closeTables();
  std::fprintf(stderr, "stored %d, already stored %d, without a date %d, cut short %d\n", r.stored, r.duplicates,
               r.withoutDate, r.cutShort);
  return r.completed && !s.messages.stoppedEarly() ? 0 : 1;
}

int importMbox(Session& s) {
  std::vector<std::filesystem::path> files;
  MboxQuoting quoting = MboxQuoting::Mboxrd;
  for (const auto& a : s.options.arguments) {
    if (a == "--mboxo")
      quoting = MboxQuoting::Mboxo;
    else
      files.emplace_back(a);
  }
  if (files.empty()) return usage("import-mbox needs at least one file or folder");
  s.settings.reload();
  MboxImport import(s.unsorted, s.settings, s.messages, s.progress);
  import.quoting = quoting;
  import.host = &s.host;
  const MboxImportResult r = import.run(files);
  s.closeTables();
  std::fprintf(stderr, "stored %d, already stored %d, without a date %d, deleted %d, files failed %d, cut short %d\n",
               r.stored, r.duplicates, r.withoutDate, r.deleted, r.filesFailed, r.cutShort);
  return r.completed && !s.messages.stoppedEarly() ? 0 : 1;
}

int importOe(Session& s) {
  OutlookImport import(s.unsorted, s.settings, s.outlook, s.messages, s.progress);
  const OutlookImportResult r = import.run();
  s.closeTables();
  std::fprintf(stderr, "stored %d, already stored %d, without a date %d\n", r.stored, r.duplicates, r.withoutDate);
  return r.completed && !s.messages.stoppedEarly() ? 0 : 1;
}

int sort(Session& s) {
  SortingRun run(s.sorted, s.unsorted, s.settings, s.messages, s.progress);
  run.host = &s.host;
  const SortingRunResult r = run.run();
  if (!r.completed) return 1;
  s.closeTables();
  std::fprintf(stderr, "%s\ndiscussions created %d, replies attached %d\n", cp1250ToUtf8(r.successText).c_str(),
               r.discussionsCreated, r.repliesAttached);
  return 0;
}

int dump(Session& s) {
  const auto& args = s.options.arguments;
  if (args.empty() || (args[0] != "sorted" && args[0] != "unsorted"))
    return usage("dump needs sorted or unsorted");
  TableCursor& c = args[0] == "sorted" ? s.sorted : s.unsorted;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 == args.size()) return usage(args[i] + " needs a value");
    if (args[i] == "--filter") {
      c.setFilterText(utf8ToCp1250(args[i + 1]));
      c.setFiltered(true);
    } else if (args[i] == "--index") {
      c.setIndexName(args[i + 1]);
    } else {
      return usage("unknown dump option " + args[i]);
    }
  }
  DumpRecords(c, stdout);
  return 0;
}

int search(Session& s) {
  std::string error;
  const auto parsed = ParseSearchArguments(s.options.arguments, error);
  if (!parsed) return usage(error);
  TableCursor& table = parsed->target == SearchTarget::Discussions ? s.sorted : s.unsorted;
  s.settings.reload();
  const SearchResult r = RunSearch(table, parsed->target, parsed->query, s.settings.replyPrefixes, s.progress);
  if (r.found == 0) {
    s.messages.information(NothingFoundText(parsed->target));
    return 0;
  }
  DumpRecords(table, stdout);
  return 0;
}

int run(const std::vector<std::string>& args) {
  std::string error;
  const auto options = ParseCliOptions(args, error);
  if (!options) return usage(error);
  const auto& o = *options;
  if (o.command == "--help" || o.command == "help") {
    std::fputs(kCliUsage, stdout);
    return 0;
  }
  // Both read the files as they lie, without the opening of the others.
  if (o.command == "check" || o.command == "repair") {
    if (!o.arguments.empty()) return usage(o.command + " takes no arguments");
    return o.command == "check" ? CheckTables(o.dir) : RepairTables(o.dir);
  }
  if (o.command != "import-txt" && o.command != "import-oe" && o.command != "import-mbox" && o.command != "sort" &&
      o.command != "dump" && o.command != "search")
    return usage("unknown command " + o.command);
  try {
    SetShortDateFormat(o.dateFormat.empty() ? LocaleShortDateFormat() : DateFormat(o.dateFormat));
  } catch (const std::exception& e) {
    return usage(std::string("--date-format: ") + e.what());
  }
  // The tables are created where they are missing, but not their folder:
  // a folder mistyped is said as such.
  if (std::error_code ec; !std::filesystem::is_directory(o.dir.empty() ? "." : o.dir, ec)) {
    CliMessages().error(W("Priečinok tabuliek ") + PathText(o.dir) + W(" neexistuje."));
    return 1;
  }
  try {
    Session s(o);
    const int code = o.command == "import-txt"    ? importTxt(s)
                     : o.command == "import-oe"   ? importOe(s)
                     : o.command == "import-mbox" ? importMbox(s)
                     : o.command == "sort"        ? sort(s)
                     : o.command == "search"      ? search(s)
                                                  : dump(s);
    s.closeTables();
    return code;
  } catch (const std::exception& e) {
    CliMessages().error(e.what());
    return 1;
  }
}

}  // namespace
}  // namespace tarabuk

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(tarabuk::kCliUsage, stdout);
    return 0;
  }
  return tarabuk::run(args);
}
