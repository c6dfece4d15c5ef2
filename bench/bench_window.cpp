// The desktop window on a large archive, as a user meets it: the time from
// start to the first shown list, a switch of the folder tree's node,
// scrolling to the end of a list, the reading pane following the current
// row, and a text search with tens of thousands of hits beside the scan
// alone. Every step is timed to the end of its repaint. It prints, never
// asserts; the aim is every step under 100 ms after the start.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, so it works without a
// display (under Xvfb, set QT_QPA_PLATFORM=xcb to measure a real X server).
// TARABUK_BENCH_SCALE sets the size as a percentage of 100 000 posts.
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/discussion_list_pane_qt.h"
#include "app/folder_tree_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/reading_pane_qt.h"
#include "app/unsorted_list_pane_qt.h"
#include "dialogs/search_dialog_qt.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_tables.h"
#include "support/bench_ui.h"
#include "support/post_data.h"
#include "util/cp1250.h"
#include "util/reply_blocks.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents.h"
#include "views/search.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

void writeText(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// The settings of a user who has used the program before: no first-run
// questions, no Outlook, the tree holding every folder of the data.
void writeSettings(const fs::path& folder, const BenchData& data) {
  writeText(folder / "Tarabuk.ini", W("[Aplikácia]\r\nPriečinok=") + folder.string() +
                                        W("\r\nVerzia=4\r\n[Tarabuk]\r\ne-mail=poradna@zoznam.sk\r\n"));
  std::string tree = W("Konferencia\r\n");
  for (const std::string& name : data.folders) tree += "\t" + name + "\r\n";
  writeText(folder / "TreeView.trv", tree);
}

// Lets the window finish what the step queued, then paints the widgets that
// show the result, so a step is timed to what the user sees.
void settle(MainWindow& w) {
  QApplication::processEvents();
  w.discussionPane().list()->viewport()->repaint();
  w.unsortedPane().list()->viewport()->repaint();
  w.readingPane().messageText()->viewport()->repaint();
  QApplication::processEvents();
}

double timed(const std::function<void()>& step) {
  const auto t = SteadyClock::now();
  step();
  return SecondsSince(t) * 1000;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(target, &release);
}

std::vector<QTreeWidgetItem*> treeNodes(QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
  return nodes;
}

void report(const char* what, double ms) {
  std::printf("%-48s %9.1f ms%s\n", what, ms, ms < 100 ? "" : "   (over 100 ms)");
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The offscreen platform warns on every window it cannot size; that is
  // noise beside the figures.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && !text.contains(QLatin1String("propagateSizeHints")))
      std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication app(argc, argv);
  SetShortDateFormat(DateFormat("d.M.yyyy"));

  const auto made = SteadyClock::now();
  const BenchData data = MakeBenchData(Scaled(50000), Scaled(50000), Scaled(30000));
  const fs::path folder = Scratch() / "window";
  fs::create_directories(folder);
  BuildUnsortedTable(data, folder);
  BuildSortedTable(data, folder, false);
  writeSettings(folder, data);
  Note(FormatText("data: %.0f posts, %.0f discussions, tables written in %.1f s", data.posts.size(),
                  data.discussions.size(), SecondsSince(made)));
  Note(MachineText());

  YesMessages messages;
  std::unique_ptr<MainWindow> window;
  const double opening = timed([&] {
    MainWindowPlaces places{folder, folder / "Tarabuk.ini", folder / "Tarabuk.reg", folder,
                            ShellFolders{folder / "Tarabuk.reg", folder, folder}};
    window = std::make_unique<MainWindow>(places, messages);
    window->endProgramHandler = [] {};
    window->openTables();
  });
  const double showing = timed([&] {
    window->resize(1280, 800);
    window->show();
    window->activateFirstTime();
    settle(*window);
  });
  MainWindow& w = *window;
  std::printf("window on %zu posts and %zu discussions (%s)\n", data.posts.size(), data.discussions.size(),
              qPrintable(QApplication::platformName()));
  report("start to the first shown list", opening + showing);
  report("  of it: the window and its tables opened", opening);
  report("  of it: start-up sequence and first paint", showing);
  if (messages.others) Note("message boxes at start: " + messages.last);

  // Every folder node once, then the root, which shows every discussion.
  std::vector<double> switches;
  auto nodes = treeNodes(w.folderTreePane().tree());
  std::rotate(nodes.begin(), nodes.begin() + 1, nodes.end());
  for (QTreeWidgetItem* node : nodes) {
    switches.push_back(timed([&] {
      w.folderTreePane().tree()->setCurrentItem(node);
      w.showChosenFolder();
      settle(w);
    }));
  }
  report("tree-node switch (median)", median(switches));
  report("tree-node switch (slowest)", *std::max_element(switches.begin(), switches.end()));

  const auto scrollToEnd = [&](CursorTableView* list) {
    list->setFocus();
    return timed([&] {
      pressKey(list, Qt::Key_End, Qt::ControlModifier);
      settle(w);
    });
  };
  const auto scrollToTop = [&](CursorTableView* list) {
    return timed([&] {
      pressKey(list, Qt::Key_Home, Qt::ControlModifier);
      settle(w);
    });
  };
  w.discussionListEntered();
  report("discussion list: scroll to the end", scrollToEnd(w.discussionPane().list()));
  report("discussion list: back to the top", scrollToTop(w.discussionPane().list()));

  std::vector<double> pane;
  for (int i = 0; i < 20; ++i) {
    pane.push_back(timed([&] {
      pressKey(w.discussionPane().list(), Qt::Key_Down);
      settle(w);
    }));
  }
  report("reading pane follows the next row (median)", median(pane));

  // A discussion of 1 500 replies: its text and "Obsah diskusie" made and
  // shown when the list reaches it, against the short one before it.
  {
    TableCursor& sorted = w.sortedTable();
    std::string text = W("Dobrý deň,\r\nako na to?\r\n");
    for (int i = 0; i < 1500; ++i)
      text += ReplyBlock("Autor " + std::to_string(i % 40), "autor@x.sk",
                         W("Odpoveď č. ") + std::to_string(i) + W("\r\n> citát otázky\r\nriadok\r\npodpis\r\n"));
    sorted.insert();
    sorted.setFieldText("OD", "Autor 0");
    sorted.setFieldText("REPLY_TO", "autor@x.sk");
    sorted.setFieldDateText("DATUM", "1.3.2024");
    sorted.setFieldText("VEC", W("Dlhá diskusia"));
    sorted.setFieldText("SPRAVA", text);
    PostWithRecordNumber(sorted, "EVCIS");
    const int at = sorted.currentPosition();
    w.discussionListEntered();
    std::vector<double> onLong, onShort;
    for (int i = 0; i < 10 && at > 0; ++i) {
      onShort.push_back(timed([&] {
        sorted.moveTo(at - 1);
        settle(w);
      }));
      onLong.push_back(timed([&] {
        sorted.moveTo(at);
        settle(w);
      }));
    }
    report("1 500-reply discussion shown (median)", median(onLong));
    report("  the short discussion before it (median)", median(onShort));
    std::vector<double> contents;
    for (int i = 0; i < 10; ++i) {
      contents.push_back(timed([&] {
        auto entries = DiscussionContents(text, {"Autor 0", "autor@x.sk", Date::fromYmd(2024, 3, 1)});
        DateReplies(entries, w.unsortedTable(), W("Dlhá diskusia"), Date::fromYmd(2024, 3, 1));
      }));
    }
    report("  of it: its contents made (median)", median(contents));
  }

  w.unsortedListEntered();
  report("unsorted list: scroll to the end", scrollToEnd(w.unsortedPane().list()));
  report("unsorted list: back to the top", scrollToTop(w.unsortedPane().list()));

  // A text search whose result is a large part of the table: the window's
  // whole command (scan, result list, count, first row and pane painted)
  // beside the scan alone, RunSearch on the same cursor as the command line
  // runs it. Their difference is what showing the result costs.
  struct SearchRun {
    SearchTarget target;
    const char* word;
  };
  for (const SearchRun run : {SearchRun{SearchTarget::Posts, "Bratislava"}, SearchRun{SearchTarget::Posts, "Trenčín"},
                              SearchRun{SearchTarget::Discussions, "Bratislava"}}) {
    const bool posts = run.target == SearchTarget::Posts;
    SearchQuery query;
    query.text = W(run.word);
    query.kind = PostKind::All;
    QuietProgress quiet;
    SearchResult scanned;
    std::vector<double> scans, windowed;
    int draws = 0;
    for (int i = 0; i < 3; ++i) {
      TableCursor& table = posts ? w.unsortedTable() : w.sortedTable();
      scans.push_back(timed([&] { scanned = RunSearch(table, run.target, query, w.settings().replyPrefixes, quiet); }));
      posts ? w.showQuestions() : w.showChosenFolder();
      settle(w);
      // The dialog shown, as OK finds it, so that its progress is drawn.
      SearchDialog& dialog = w.searchDialog();
      dialog.setTarget(run.target);
      dialog.setKind(PostKind::All);
      dialog.textEdit()->setText(QString::fromUtf8(run.word));
      dialog.show();
      settle(w);
      windowed.push_back(timed([&] {
        dialog.okButton()->click();
        settle(w);
      }));
      draws = dialog.barDraws();
    }
    const double scan = median(scans), whole = median(windowed);
    std::printf("%s search by text \"%s\": %d hits of %d, the bar drawn %d times\n", posts ? "post" : "discussion",
                run.word, scanned.found, scanned.candidates, draws);
    std::printf("%-48s %9.1f ms\n", "  scan alone, as the command line runs it", scan);
    std::printf("%-48s %9.1f ms\n", "  scan and the result shown", whole);
    report("  of it: the progress drawn and the result shown", whole - scan);
  }

  window.reset();
  RemoveScratch();
  return 0;
}
