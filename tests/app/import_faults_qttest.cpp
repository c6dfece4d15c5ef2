// A disk that fills up in the middle of an import (text export, mbox archive,
// Outlook Express store): the user is shown the error, the posts stored
// before it stay, the window goes on, and a second import once there is room
// again stores the rest, each post once. And a sorting run killed halfway
// through a move: the window finishes the move when it opens.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>
#include <set>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "discussions/move_journal.h"
#include "platform/registry_file.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table.h"
#include "support/dbx_writer.h"
#include "support/export_writer.h"
#include "support/file_size_limit.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

constexpr int kPosts = 40;

class ImportFaultsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  std::filesystem::path ini() const { return dir->path() / "Tarabuk.ini"; }

  void start(const std::string& settings) {
    const auto app = dir->path() / "app";
    std::filesystem::create_directories(app);
    test::WriteFileBytes(ini(), W("[Aplikácia]\r\nPriečinok=" + app.string() + "\r\nVerzia=4\r\n" + settings));
    MainWindowPlaces where = places();
    where.workingDirectory = app;
    openWindow(where);
  }

  // Room for a handful of posts beyond what the tables hold now.
  std::uint64_t roomForAFewPosts() const {
    std::uint64_t largest = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir->path()))
      if (e.is_regular_file() && e.path().extension() != ".txt" && e.path().extension() != ".mbox") largest = std::max<std::uint64_t>(largest, e.file_size());
    return largest + 8 * 512;
  }

  // Runs the import twice, the first time on a disk that fills up.
  void importTwice(const std::function<void()>& import) {
    messages->shown.clear();
    {
      test::FileSizeLimit full(roomForAFewPosts());
      import();
      QVERIFY(!messages->shown.empty());
      QVERIFY2(messages->shown.back().rfind("Chyba: ", 0) == 0, messages->shown.back().c_str());
      QVERIFY(!window->progressPanel().inFront());
      QVERIFY(QApplication::overrideCursor() == nullptr);
      const int stored = static_cast<int>(window->unsortedTable().table()->rowCount());
      QVERIFY2(stored > 0 && stored < kPosts, std::to_string(stored).c_str());
      window->showAllUnsorted();  // the window goes on
    }
    import();
    QVERIFY(!window->progressPanel().inFront());
    window.reset();

    // Reopened: every post once, each with its own text and number.
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, dir->path());
    std::set<std::string> texts;
    for (unsorted.first(); !unsorted.eof(); unsorted.next()) {
      QCOMPARE(unsorted.fieldNumber("EVCIS"), std::optional<double>(unsorted.recNo()));
      const std::string text = unsorted.fieldText("SPRAVA");
      QVERIFY2(text.rfind("Sprava ", 0) == 0, text.c_str());
      texts.insert(text.substr(0, text.find(':')));
    }
    QCOMPARE(unsorted.recordCount(), kPosts);
    QCOMPARE(static_cast<int>(texts.size()), kPosts);
  }

 private slots:
  void init() { setUpWindowTest(LocalDateTime{2003, 7, 1, 10, 0, 0, 0}); }
  void cleanup() { tearDownWindowTest(); }

  void textImportOnAFullDisk() {
    const auto file = dir->path() / "export.txt";
    test::WriteConferenceExport(file, kPosts);
    start("");
    window->chooseTextFiles = [file] { return std::vector<std::filesystem::path>{file}; };
    importTwice([this] { window->importTextFiles(); });
  }

  void mboxImportOnAFullDisk() {
    std::string archive;
    for (int i = 0; i < kPosts; ++i)
      archive += "From clen@zoznam.sk Mon Jun  2 10:00:00 2003\n"
                 "From: Clen " + std::to_string(i % 7) + " <clen@zoznam.sk>\n"
                 "Subject: Tlaciaren cislo " + std::to_string(i) + "\n"
                 "Date: Mon, " + std::to_string(2 + i % 25) + " Jun 2003 10:00:00 +0200\n\n"
                 "Sprava " + std::to_string(i) + ":" + std::string(300, 'x') + "\n\n";
    const auto file = dir->path() / "archive.mbox";
    test::WriteFileBytes(file, archive);
    start("");
    window->chooseMboxFiles = [file] { return std::vector<std::filesystem::path>{file}; };
    importTwice([this] { window->importMboxFiles(); });
  }

  void anInterruptedMoveIsFinishedWhenTheWindowOpens() {
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      unsorted.insert();
      unsorted.setFieldText("OD", "Jan");
      unsorted.setFieldText("REPLY_TO", "jan@zoznam.sk");
      unsorted.setFieldDateText("DATUM", "1.7.2003");
      unsorted.setFieldText("VEC", "Tlaciaren");
      unsorted.setFieldText("SPRAVA", "otazka");
      PostWithRecordNumber(unsorted, "EVCIS");
      // The run noted the move and copied the question, then was killed
      // before it marked the question attached.
      MoveJournal journal(sorted, unsorted);
      journal.noteDiscussion();
      sorted.insert();
      for (const char* field : {"OD", "REPLY_TO", "VEC", "SPRAVA"})
        sorted.setFieldText(field, unsorted.fieldText(field));
      sorted.setFieldDate("DATUM", unsorted.fieldDate("DATUM"));
      sorted.setFieldText("DISKUSIA", "Tlac");
      PostWithRecordNumber(sorted, "EVCIS");
    }
    start("");
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QCOMPARE(window->sortedTable().table()->rowCount(), 1u);
    window->unsortedTable().setFiltered(false);
    window->unsortedTable().first();
    QCOMPARE(window->unsortedTable().fieldText("REPLY_TO"), std::string("*"));
  }

  void outlookImportOnAFullDisk() {
    const auto store = dir->path() / "store";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(store / "Folders.dbx");
    std::vector<test::DbxMessage> list;
    for (int i = 0; i < kPosts; ++i) {
      test::DbxMessage m;
      m.senderName = "Clen " + std::to_string(i % 7);
      m.senderAddress = "clen@zoznam.sk";
      m.subject = "Tlaciaren cislo " + std::to_string(i);
      m.receivedTime = test::FileTimeUtc(2003, 6, 1 + i % 28, 9);
      m.text = "Received: from mail.sk\r\n\r\nSprava " + std::to_string(i) + ":" + std::string(300, 'x') + "\r\n";
      list.push_back(m);
    }
    test::MessageFileImage(list).save(store / "Debata.dbx");
    RegistryFile(dir->path() / "Tarabuk.reg")
        .writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    start("Pracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Debata\r\n");
    importTwice([this] { window->importFromOutlook(); });
  }
};

}  // namespace

QTEST_MAIN(ImportFaultsTest)
#include "import_faults_qttest.moc"
