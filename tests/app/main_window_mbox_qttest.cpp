// "Načítať z mbox súboru" in the window: the menu item and its key, the
// import of a compressed archive, and the views and counts it ends with.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "support/gzip_bytes.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

class MainWindowMboxTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  std::filesystem::path appFolder() const { return dir->path() / "app"; }

  void start() {
    std::filesystem::create_directories(appFolder());
    test::WriteFileBytes(dir->path() / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + appFolder().string() + "\r\nVerzia=4\r\n"));
    MainWindowPlaces where = places();
    where.workingDirectory = appFolder();
    openWindow(where);
    messages->shown.clear();
  }

 private slots:
  void init() { setUpWindowTest(LocalDateTime{2024, 3, 20, 10, 0, 0, 0}); }
  void cleanup() { tearDownWindowTest(); }

  void theMenuItemHasAKeyOfItsOwn() {
    start();
    QAction* item = window->action(QStringLiteral("importMboxFiles"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Načítať z mbox súboru"));
    QMenu* posts = nullptr;
    for (QAction* a : window->menuBar()->actions())
      if (QString(a->text()).remove(QLatin1Char('&')) == QStringLiteral("Príspevky")) posts = a->menu();
    QVERIFY(posts);
    QVERIFY(posts->actions().contains(item));
    // An action without a shortcut holds an empty key sequence, so an empty key here would equal
    // theirs in the loop below.
    QVERIFY(!item->shortcut().isEmpty());
    for (QAction* other : window->findChildren<QAction*>())
      if (other != item) QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->objectName()));
  }

  void importsAnArchiveAndShowsItsQuestions() {
    start();
    const std::string archive =
        "From jan.novak at post.sk  Mon Mar  4 10:00:00 2024\n"
        "From: jan.novak at post.sk (Jan Novak)\nDate: Mon, 4 Mar 2024 10:00:00 +0100\n"
        "Subject: [linux-sk] =?iso-8859-2?q?Tla=E8_fakt=FAr?=\n\nAko?\n\n"
        "From eva at post.sk  Tue Mar  5 10:00:00 2024\n"
        "From: eva at post.sk (Eva)\nDate: Tue, 5 Mar 2024 10:00:00 +0100\n"
        "Subject: Re: [linux-sk] =?iso-8859-2?q?Tla=E8_fakt=FAr?=\n\nCtrl+P.\n";
    test::WriteFileBytes(dir->path() / "2024-March.txt.gz", test::GzipBytes(archive));
    int dialogs = 0;
    window->chooseMboxFiles = [&] {
      ++dialogs;
      return std::vector<std::filesystem::path>{dir->path() / "2024-March.txt.gz"};
    };
    window->importMboxFiles();
    QCOMPARE(dialogs, 1);
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Tlač faktúr"));
    QVERIFY(!window->progressPanel().inFront());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(window->readingPane().postHeader()->isVisible());
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(messages->shown[0]).startsWith(QStringLiteral("Správa: Uložené nové príspevky: 2")));

    window->showUnsortedReplies();
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("RE: Tlač faktúr"));

    // Cancelling the dialog changes nothing.
    window->chooseMboxFiles = [] { return std::vector<std::filesystem::path>{}; };
    messages->shown.clear();
    window->importMboxFiles();
    QVERIFY(messages->shown.empty());
  }
};

}  // namespace

QTEST_MAIN(MainWindowMboxTest)
#include "main_window_mbox_qttest.moc"
