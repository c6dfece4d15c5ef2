// The commands of the main window end to end, with scripted answers: the
// first run, an Outlook store that stays locked, importing an export,
// sorting it, attaching new posts, and the progress panel around them.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "settings/ini_file.h"
#include "store/post_tables.h"
#include "settings/settings_model.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "platform/registry_file.h"
#include "views/cursor_table_model_qt.h"

using namespace tarabuk;

namespace {

const LocalDateTime kToday{2003, 1, 20, 10, 0, 0, 0};

// Scripted boxes that can also act while one is up, as a user does while
// a command waits on it.
struct ScriptedMessages : test::RecordingMessages {
  std::function<void()> whileShown;
  void error(const std::string& text) override {
    RecordingMessages::error(text);
    if (whileShown) whileShown();
  }
};

class MainWindowCommandsTest : public QObject, public test::WindowFixture {
  Q_OBJECT

  ScriptedMessages* scripted = nullptr;  // the fixture's message boxes

  // The user's configuration folder: the settings and the registry file.
  std::filesystem::path configFolder;
  std::filesystem::path ini() const { return configFolder / "Tarabuk.ini"; }
  std::filesystem::path appFolder() const { return dir->path() / "app"; }

  void settings(const std::string& utf8) { test::WriteFileBytes(ini(), W(utf8)); }
  std::string known() const {
    return "[Aplikácia]\r\nPriečinok=" + appFolder().string() + "\r\nVerzia=4\r\n";
  }

  void start() {
    std::filesystem::create_directories(appFolder());
    openWindow(MainWindowPlaces{dir->path(), ini(), configFolder / "Tarabuk.reg", appFolder(),
                                ShellFolders{configFolder / "Tarabuk.reg", dir->path(), dir->path()}});
  }

  std::string read(const std::string& section, const std::string& key) {
    return cp1250ToUtf8(IniFile(ini()).readString(W(section), W(key), "?"));
  }

  bool shownStartsWith(const std::string& prefix) {
    for (const auto& s : messages->shown)
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }

 private slots:
  void init() {
    auto boxes = std::make_unique<ScriptedMessages>();
    scripted = boxes.get();
    setUpWindowTest(kToday, std::move(boxes));
    configFolder = dir->path();
  }
  void cleanup() { tearDownWindowTest(); }

  void firstRunAsksAndKeepsTheAnswers_data() {
    QTest::addColumn<bool>("newAccount");
    QTest::newRow("empty settings file") << false;
    // No configuration folder yet, nor the folder above it.
    QTest::newRow("new account") << true;
  }
  void firstRunAsksAndKeepsTheAnswers() {
    QFETCH(bool, newAccount);
    if (newAccount)
      configFolder = dir->path() / "home" / ".config";
    else
      settings("");
    messages->answers = {true, false, false};  // folder yes, launcher no, Outlook no
    start();
    QCOMPARE(messages->shown.size(), std::size_t(3));
    // The folder of the program and its tables, not the one it was started from.
    QCOMPARE(messages->shown[0], "Otázka: Chcete spúšťať aplikáciu z priečinka " + dir->path().string() + "?");
    QCOMPARE(messages->shown[1], std::string("Otázka: Chcete vytvoriť zástupcu aplikácie na ploche?"));
    QVERIFY(messages->shown[2].rfind("Otázka: Chcete pracovať s Outlookom?", 0) == 0);
    QCOMPARE(read("Aplikácia", "Priečinok"), dir->path().string());
    QCOMPARE(read("Aplikácia", "Verzia"), std::string("4"));
    QVERIFY(!window->action("importFromOutlook")->isVisible());
    QVERIFY(!ended);
    // The first views are up: the tree, every discussion, the questions.
    QCOMPARE(window->folderTreePane().tree()->currentItem()->text(0), QStringLiteral("Diskusie"));
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    // A later activation asks nothing.
    messages->shown.clear();
    window->activateFirstTime();
    QVERIFY(messages->shown.empty());
  }

  void declinedFolderEndsTheProgram() {
    settings("");
    messages->answers = {false};
    start();
    QVERIFY(ended);
    QCOMPARE(messages->shown.back(),
             std::string("Správa: Tak najprv presuňte aplikáciu do požadovaného priečinka a potom ju z neho "
                         "spustite znovu."));
    QCOMPARE(read("Aplikácia", "Priečinok"), std::string("?"));  // not written
  }

  void lockedOutlookStoreWarnsAndGivingUpHidesTheCommands() {
    const auto store = dir->path() / "store";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(store / "Folders.dbx");
    RegistryFile(dir->path() / "Tarabuk.reg")
        .writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    settings(known() + "Pracovať s Outlookom=1\r\n");
    // Outlook Express holds a write lock on its folder index while it runs;
    // an open-file lock conflicts with the reader even in this process.
    const int fd = ::open((store / "Folders.dbx").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    QVERIFY(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0);
    messages->answers = {false, true};  // "cancel working with Outlook?" no, then yes
    start();
    ::close(fd);
    QVERIFY(shownStartsWith("Pozor!: Outlook je zapnutý!"));
    QVERIFY(!window->action("importFromOutlook")->isVisible());
    QCOMPARE(read("Aplikácia", "Pracovať s Outlookom"), std::string("0"));
  }

  void readableOutlookStoreShowsTheCommands() {
    const auto store = dir->path() / "store";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(store / "Folders.dbx");
    RegistryFile(dir->path() / "Tarabuk.reg")
        .writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    settings(known() + "Pracovať s Outlookom=1\r\n");
    start();
    QVERIFY(messages->shown.empty());
    QVERIFY(window->action("importFromOutlook")->isVisible());
  }

  void importFromOutlookEndsInTheQuestionsView() {
    const auto store = dir->path() / "store";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(store / "Folders.dbx");
    const auto message = [](const char* from, const char* subject, int day) {
      test::DbxMessage m;
      m.senderName = W(from);
      m.senderAddress = "x@zoznam.sk";
      m.subject = W(subject);
      m.receivedTime = test::FileTimeUtc(2003, 1, day, 9);
      m.text = W("Received: from mail.sk\r\n\r\ntext\r\n");
      return m;
    };
    test::MessageFileImage({message("Ján", "Tlač faktúr", 12), message("Eva", "Re: Tlač faktúr", 13)})
        .save(store / "Debata.dbx");
    RegistryFile(dir->path() / "Tarabuk.reg")
        .writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    settings(known() + "Pracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Debata\r\n");
    start();
    window->showAllUnsorted();
    window->importFromOutlook();
    QCOMPARE(messages->shown,
             std::vector<std::string>{"Otázka: Idú sa načítavať príspevky z Outlooku.\r\rChcete pokračovať?"});
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Tlač faktúr"));
    QVERIFY(!window->progressPanel().inFront());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void importThenSortThenAttach() {
    settings(known() +
             "[Aktualizácia diskusií]\r\nmladších ako=10\r\nvšetko=1\r\n"
             "[Pravidlá]\r\nPočet=1\r\n1=Účtovníctvo\r\nChecked 1=1\r\nNadpis 1=\"faktúr\"\r\n"
             "TreeView 1=Účtovníctvo\r\n");
    test::WriteFileBytes(dir->path() / "TreeView.trv", W("Účtovníctvo\r\n"));
    start();
    window->showAllUnsorted();

    // Import: the chosen export lands in the unsorted table and the
    // questions view follows.
    int dialogs = 0;
    window->chooseTextFiles = [&] {
      ++dialogs;
      return std::vector<std::filesystem::path>{std::filesystem::path(TARABUK_TEST_DATA) / "export_slovak.txt"};
    };
    window->importTextFiles();
    QCOMPARE(dialogs, 1);
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    QVERIFY(window->unsortedPane().count()->text() != QStringLiteral("(0)"));
    QVERIFY(!window->progressPanel().inFront());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(window->readingPane().postHeader()->isVisible());
    const int questions = window->unsortedTable().recordCount();

    // Sort: both questions about invoices (one written in capitals) become
    // discussions, and the update of
    // everything is switched off afterwards.
    messages->shown.clear();
    window->sortNewPosts();
    QCOMPARE(read("Aktualizácia diskusií", "všetko"), std::string("0"));
    QVERIFY(window->unsortedTable().recordCount() < questions);
    chooseNode(QStringLiteral("Účtovníctvo"));
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(2)"));
    QVERIFY(!window->progressPanel().inFront());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Attach: its replies are already in; a second try finds nothing new and
    // says so with the subject in double quotes.
    window->sortedTable().first();
    const QString subject = window->readingPane().subjectLine()->text();
    window->attachNewPosts();
    messages->shown.clear();
    window->attachNewPosts();
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(messages->shown[0]),
             "Správa: Žiadne nové príspevky k diskusii \"" + subject + "\" neboli nájdené.");
    QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Sorted);
  }

  void schemaUpgradeEmptiesTheTablesUnderTheWindow() {
    settings("[Aplikácia]\r\nPriečinok=" + appFolder().string() + "\r\nVerzia=3\r\n");
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      for (TableCursor* c : {&sorted, &unsorted}) {
        c->insert();
        c->setFieldText("VEC", "stara");
        c->setFieldDateText("DATUM", "1.1.2003");
        c->post();
      }
    }
    messages->answers = {true};
    start();
    QVERIFY(messages->shown.at(0).rfind("Otázka: Chcete vymazať všetky nezaradené príspevky a diskusie?", 0) == 0);
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QCOMPARE(window->discussionPane().list()->model()->rowCount(), 0);
    QVERIFY(window->readingPane().postHeader()->isHidden());
    QCOMPARE(read("Aplikácia", "Verzia"), std::string("4"));
    QTest::qWait(50);  // the lists draw the new, empty tables
  }

  void cancelledOpenDialogChangesNothing() {
    settings(known());
    start();
    window->chooseTextFiles = [] { return std::vector<std::filesystem::path>{}; };
    window->importTextFiles();
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QVERIFY(messages->shown.empty());
  }

  void aFileOfAnotherKindIsRefusedAndTheWindowComesBack() {
    settings(known());
    start();
    test::WriteFileBytes(dir->path() / "zoznam.txt", "toto nie je pošta\r\n");
    window->chooseTextFiles = [&] { return std::vector<std::filesystem::path>{dir->path() / "zoznam.txt"}; };
    window->importTextFiles();
    QCOMPARE(messages->shown.size(), std::size_t(2));
    QCOMPARE(messages->shown[0], std::string("Chyba: Súbor nemá správny formát príspevkov konferencie!"));
    QCOMPARE(messages->shown[1], std::string("Správa: Uložené nové príspevky: 0\rUž uložené príspevky (vynechané): 0\r"
                                             "Príspevky bez čitateľného dátumu (vynechané): 0"));
    QVERIFY(!window->progressPanel().inFront());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // The first import into empty tables, with the user's hand on the mouse
  // and the window manager giving the focus back when the dialog goes.
  void theFirstImportShowsItsFirstPostInThePane() {
    settings(known());
    start();
    QApplication::setActiveWindow(window.get());
    window->folderTreePane().tree()->setFocus();
    window->chooseTextFiles = [&] {
      return std::vector<std::filesystem::path>{std::filesystem::path(TARABUK_TEST_DATA) / "export_slovak.txt"};
    };
    window->importTextFiles();
    const auto paneShowsTheCurrentPost = [&] {
      QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Unsorted);
      QVERIFY(window->readingPane().postHeader()->isVisible());
      QCOMPARE(window->readingPane().subjectLine()->text(),
               QString::fromStdString(cp1250ToUtf8(window->unsortedTable().fieldText("VEC"))));
      QVERIFY(!window->readingPane().messageText()->toPlainText().isEmpty());
    };
    paneShowsTheCurrentPost();
    // The release of the double click that chose the file, over the other list.
    QTest::mouseRelease(window->discussionPane().list()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    paneShowsTheCurrentPost();
    // The window given back its activation.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(window.get());
    QTest::qWait(20);
    paneShowsTheCurrentPost();
  }

  void closeRequestsDuringACommandEndTheProgramOnceItHasEnded() {
    settings(known());
    start();
    test::WriteFileBytes(dir->path() / "zoznam.txt", "toto nie je pošta\r\n");
    window->chooseTextFiles = [&] { return std::vector<std::filesystem::path>{dir->path() / "zoznam.txt"}; };
    // Alt+F4, then the title bar's button, while the command still runs.
    bool tablesOpenDuring = false;
    scripted->whileShown = [&] {
      window->close();
      window->close();
      tablesOpenDuring = window->sortedTable().isOpen() && window->unsortedTable().isOpen();
    };
    window->importTextFiles();
    QVERIFY(tablesOpenDuring);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(quits, 1);
    QVERIFY(!window->sortedTable().isOpen() && !window->unsortedTable().isOpen());
    // Requests that come after the window has gone change nothing.
    window->close();
    window->close();
    QCOMPARE(quits, 1);
  }
};

}  // namespace

QTEST_MAIN(MainWindowCommandsTest)
#include "main_window_commands_qttest.moc"
