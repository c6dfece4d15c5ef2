// "Hľadať" from the window: the search dialog in both modes as a user fills
// it in, and what the lists, counts, view buttons and menus show after.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/main_window_qt.h"
#include "dialogs/date_field_qt.h"
#include "dialogs/search_dialog_qt.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/qt_text_qt.h"
#include "views/cursor_table_model_qt.h"

using namespace tarabuk;

namespace {

struct Row {
  const char *od, *replyTo, *datum, *vec, *text, *folder;
};

void addRow(TableCursor& c, const Row& r, bool sorted) {
  c.insert();
  c.setFieldText("OD", W(r.od));
  c.setFieldText("REPLY_TO", W(r.replyTo));
  c.setFieldDateText("DATUM", r.datum);
  c.setFieldText("VEC", W(r.vec));
  c.setFieldText("SPRAVA", W(r.text));
  if (sorted) c.setFieldText("DISKUSIA", W(r.folder));
  PostWithRecordNumber(c, "EVCIS");
}

const LocalDateTime kToday{2026, 12, 2, 10, 0, 0, 0};

class SearchCommandsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  void start() {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                           "\r\nVerzia=4\r\n[Detekcia odpovede]\r\nPočet=2\r\n1=\"ODP:\"\r\n2=\"RE:\"\r\n"));
    // «Linux» stands under two parents.
    test::WriteFileBytes(*dir / "TreeView.trv", W("Počítače\r\n\tLinux\r\nSiete\r\n\tLinux\r\nHardvér\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      for (const Row& r : {Row{"Peter", "peter@x.sk", "1.12.2026", "Skener pod Linuxom", "Ovládač SANE?", "Linux"},
                           Row{"Eva", "eva@x.sk", "20.11.2026", "Tlačiareň", "Ovládač tlačiarne nejde.", "Linux"},
                           Row{"Milan", "milan@x.sk", "29.11.2026", "Zdroj", "Ovládač netreba.", "Hardvér"}})
        addRow(sorted, r, true);
      for (const Row& r : {Row{"Zuzana", "zuzana@novak.sk", "2.12.2026", "Záruka", "Ako reklamovať?", ""},
                           Row{"Ľubo", "lubo@x.sk", "2.12.2026", "RE: Záruka", "Reklamácia do 30 dní.", ""},
                           Row{"Jana", "jana@x.sk", "1.12.2026", "Odp: Záruka", "Aj u nás.", ""}})
        addRow(unsorted, r, false);
    }
    openWindow();
  }

  // The subjects of a list in the order of the alphabet.
  static QStringList listed(CursorTableView* grid) {
    QStringList out = WindowFixture::listed(grid);
    out.sort();
    return out;
  }

  // Runs the command through its menu item and answers its dialog with
  // answer, once the dialog shows.
  void run(const char* handler, const std::function<void(SearchDialog&)>& answer) {
    SearchDialog& dialog = window->searchDialog();
    bool shown = false;
    auto* poll = new QTimer(window.get());
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, window.get(), [&, poll] {
      if (!dialog.isVisible()) return;
      poll->stop();
      shown = true;
      answer(dialog);
      if (dialog.isVisible()) dialog.reject();
    });
    poll->start();
    window->action(QString::fromLatin1(handler))->trigger();
    delete poll;
    QVERIFY(shown);
  }

  // Typed as a user types; letters beyond ASCII go in the way an input method puts them.
  static void type(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() < 128)
        QTest::keyClick(edit, c.toLatin1());
      else
        edit->insert(QString(c));
    }
  }

  // Typed over the field's selected text, as after Ctrl+A.
  static void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    type(edit, text);
  }

  bool noViewButtonSelected() const {
    return !window->unsortedPane().allButton()->isChecked() && !window->unsortedPane().questionsButton()->isChecked() &&
           !window->unsortedPane().repliesButton()->isChecked();
  }

 private slots:
  void init() { setUpWindowTest(kToday); }
  void cleanup() { tearDownWindowTest(); }

  void dialogInputsAndLayout() {
    start();
    QVERIFY(window->action("searchDiscussions")->isEnabled());
    QCOMPARE(window->action("searchDiscussions")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(window->action("searchUnsorted")->shortcut(), QKeySequence(Qt::Key_F7));
    run("searchDiscussions", [](SearchDialog& d) {
      QCOMPARE(d.windowTitle(), QStringLiteral("Hľadať diskusiu"));
      QCOMPARE(d.subjectLabel()->text(), QStringLiteral("Diskusia:"));
      QVERIFY(d.folderRow()->isVisible());
      QVERIFY(!d.kindRow()->isVisible());
      QStringList folders;
      for (int i = 0; i < d.folderList()->count(); ++i) folders << d.folderList()->itemText(i);
      QCOMPARE(folders, (QStringList{QString(), QStringLiteral("Hardvér"), QStringLiteral("Linux"),
                                     QStringLiteral("Počítače"), QStringLiteral("Siete")}));
      // OK needs a sender, subject or text; the date switch drives the pickers.
      QVERIFY(!d.okButton()->isEnabled());
      type(d.subjectEdit(), QStringLiteral("x"));
      QVERIFY(d.okButton()->isEnabled());
      d.subjectEdit()->clear();
      QVERIFY(!d.okButton()->isEnabled());
      type(d.textEdit(), QStringLiteral("y"));
      QVERIFY(d.okButton()->isEnabled());
      QVERIFY(!d.firstDateEdit()->isEnabled() && !d.lastDateEdit()->isEnabled());
      QCOMPARE(d.firstDateEdit()->text(), QStringLiteral("2.12.2026"));
      QCOMPARE(d.lastDateEdit()->text(), QStringLiteral("2.12.2026"));
      d.dateSwitch()->click();
      QVERIFY(d.firstDateEdit()->isEnabled() && d.lastDateEdit()->isEnabled());
      d.dateSwitch()->click();
      QVERIFY(!d.lastDateEdit()->isEnabled());
      // Height 220, width 380 or more; the fields follow the width.
      d.resize(300, 400);
      QCOMPARE(d.size(), QSize(380, 220));
      d.resize(600, 220);
      QCOMPARE(d.textEdit()->width(), 510);
      QCOMPARE(d.folderList()->width(), 340);
      QCOMPARE(d.progressBar()->width(), 515);
      type(d.senderEdit(), QStringLiteral("z"));
      d.dateSwitch()->click();
    });
    // The next showing starts afresh.
    run("searchDiscussions", [](SearchDialog& d) {
      QVERIFY(d.senderEdit()->text().isEmpty() && d.textEdit()->text().isEmpty());
      QVERIFY(!d.dateSwitch()->isChecked() && !d.firstDateEdit()->isEnabled());
      QVERIFY(!d.okButton()->isEnabled());
      QCOMPARE(d.folderList()->currentIndex(), 0);
    });
    QVERIFY(messages->shown.empty());
  }

  // A step per record draws the bar only when its filled part grows, at
  // most once a frame, and always at the last step.
  void barDrawsOnlyVisibleSteps() {
    SearchDialog d;
    d.resize(400, SearchDialog::kHeight);
    d.show();
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::chrono::milliseconds step{0};
    d.progressClock = [&] { return now += step; };
    const auto walk = [&](std::chrono::milliseconds perStep) {
      step = perStep;
      d.caption = W("Hľadajú sa diskusie...");
      d.overall.maximum = 100000;
      d.overall.position = 0;
      d.repaint(ProgressPart::Panel);
      const int before = d.barDraws();
      for (int i = 1; i <= 100000; ++i) {
        d.overall.position = i;
        d.repaint(ProgressPart::OverallBar);
      }
      return d.barDraws() - before;
    };
    // A fast walk: only its end is drawn.
    QCOMPARE(walk(std::chrono::milliseconds(0)), 1);
    QCOMPARE(d.progressBar()->value(), 100000);
    // A slow one: every step that shows, never more than the bar's pixels.
    const int slow = walk(SearchDialog::kBarFrame);
    QVERIFY(slow > 100);
    QVERIFY(slow <= d.progressBar()->width());
    QCOMPARE(d.progressBar()->value(), 100000);
    QCOMPARE(d.progressCaption()->text(), QStringLiteral("Hľadajú sa diskusie..."));
  }

  void discussionSearch() {
    start();
    chooseNode(QStringLiteral("Hardvér"));
    // A word of the text, inside a folder and a date range.
    run("searchDiscussions", [](SearchDialog& d) {
      type(d.textEdit(), QStringLiteral("ovládač"));
      d.folderList()->setCurrentIndex(d.folderList()->findText(QStringLiteral("Linux")));
      d.dateSwitch()->click();
      retype(d.firstDateEdit(), QStringLiteral("25.11.2026"));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
      QVERIFY(!d.isVisible());
      QCOMPARE(d.progressCaption()->text(), QStringLiteral("Hľadajú sa diskusie..."));
      QVERIFY(d.barDraws() >= 1);
    });
    QCOMPARE(listed(window->discussionPane().list()), QStringList{QStringLiteral("Skener pod Linuxom")});
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(1)"));
    QVERIFY(window->folderTreePane().tree()->selectedItems().isEmpty());
    QVERIFY(window->discussionPane().attachedMenu() != nullptr);
    QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Sorted);
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Skener pod Linuxom"));

    // Nothing found: the box, and the view of the selected node again.
    chooseNode(QStringLiteral("Hardvér"));
    run("searchDiscussions", [](SearchDialog& d) {
      type(d.senderEdit(), QStringLiteral("nikto"));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    QCOMPARE(messages->shown, std::vector<std::string>{"Správa: Žiadne diskusie neboli nájdené."});
    QCOMPARE(listed(window->discussionPane().list()), QStringList{QStringLiteral("Zdroj")});
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(1)"));
  }

  // A typed date reads as typed, in the Slovak format with or without its
  // blanks and leading zeros, and stays as typed when the field is left; one
  // that is no date is refused by OK with a warning and left for the user.
  void typedDates() {
    start();
    // The rows are written in the plain format; the user types in the Slovak one.
    SetShortDateFormat(DateFormat("d. M. yyyy"));
    run("searchDiscussions", [this](SearchDialog& d) {
      d.dateSwitch()->click();
      struct Case {
        const char* typed;
        std::optional<Date> date;
      } cases[] = {
          {"01.10.2026", Date::fromYmd(2026, 10, 1)}, {"5.11.2026", Date::fromYmd(2026, 11, 5)},
          {"1. 10. 2026", Date::fromYmd(2026, 10, 1)}, {"29.2.2028", Date::fromYmd(2028, 2, 29)},
          {"32.10.2026", std::nullopt},  {"29.2.2027", std::nullopt}, {"1.10.26", std::nullopt},
      };
      for (const Case& c : cases) {
        for (DateField* field : {d.firstDateEdit(), d.lastDateEdit()}) {
          const QString typed = QString::fromLatin1(c.typed);
          retype(field, typed);
          QTest::keyClick(field, Qt::Key_Tab);
          QCOMPARE(field->text(), typed);
          QCOMPARE(field->date(), c.date);
        }
      }

      // OK refuses a day that does not exist and leaves it to be mended.
      type(d.textEdit(), QStringLiteral("ovládač"));
      retype(d.firstDateEdit(), QStringLiteral("25.11.2026"));
      retype(d.lastDateEdit(), QStringLiteral("31.11.2026"));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
      QVERIFY(d.isVisible());
      QCOMPARE(messages->shown,
               std::vector<std::string>{"Pozor!: „31.11.2026“ nie je dátum. Napíšte dátum v tvare 2. 12. 2026."});
      QCOMPARE(d.lastDateEdit()->text(), QStringLiteral("31.11.2026"));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.lastDateEdit()));

      // The calendar opens on the typed day and writes the chosen one.
      d.lastDateEdit()->showCalendar();
      QCOMPARE(d.lastDateEdit()->calendar()->selectedDate(), QDate(2026, 12, 2));
      d.firstDateEdit()->showCalendar();
      QCalendarWidget* calendar = d.firstDateEdit()->calendar();
      QCOMPARE(calendar->selectedDate(), QDate(2026, 11, 25));
      calendar->setSelectedDate(QDate(2026, 11, 28));
      QTest::keyClick(calendar->focusProxy() ? calendar->focusProxy() : calendar, Qt::Key_Return);
      QVERIFY(!calendar->isVisible());
      QCOMPARE(d.firstDateEdit()->text(), QStringLiteral("28. 11. 2026"));

      retype(d.lastDateEdit(), QStringLiteral("1. 12. 2026"));
      QTest::keyClick(d.lastDateEdit(), Qt::Key_Return);
      QVERIFY(!d.isVisible());
    });
    // 28. 11. to 1. 12.: not the discussion of 20. 11.
    QCOMPARE(listed(window->discussionPane().list()),
             (QStringList{QStringLiteral("Skener pod Linuxom"), QStringLiteral("Zdroj")}));
    QCOMPARE(messages->shown.size(), std::size_t{1});
  }

  // Enter pressed in the dialog closes it at once; the tree that has the
  // focus again gets the key's release, which must not put a view back over
  // the result list. A key pressed and released in the tree still does.
  void keyReleaseFromTheDialogKeepsTheResultList() {
    start();
    chooseNode(QStringLiteral("Hardvér"));
    window->folderTreePane().tree()->setFocus();
    run("searchDiscussions", [](SearchDialog& d) {
      type(d.senderEdit(), QStringLiteral("peter"));
      QTest::keyPress(d.senderEdit(), Qt::Key_Return);
      QVERIFY(!d.isVisible());
    });
    QTest::keyRelease(window->folderTreePane().tree(), Qt::Key_Return);
    QCOMPARE(listed(window->discussionPane().list()), QStringList{QStringLiteral("Skener pod Linuxom")});
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(1)"));

    QTest::keyClick(window->folderTreePane().tree(), Qt::Key_Home);
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(3)"));
  }

  void postSearch() {
    start();
    window->unsortedPane().repliesButton()->click();
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));  // "RE: " only
    // The kind starts from the view button; a sender found in REPLY_TO.
    run("searchUnsorted", [](SearchDialog& d) {
      QCOMPARE(d.windowTitle(), QStringLiteral("Hľadať príspevok"));
      QCOMPARE(d.subjectLabel()->text(), QStringLiteral("Príspevok:"));
      QVERIFY(!d.folderRow()->isVisible());
      QVERIFY(d.kindRow()->isVisible());
      QVERIFY(d.repliesKindButton()->isChecked());
      d.allKindButton()->click();
      type(d.senderEdit(), QStringLiteral("NOVAK"));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
      QCOMPARE(d.progressCaption()->text(), QStringLiteral("Hľadajú sa príspevky..."));
    });
    QCOMPARE(listed(window->unsortedPane().list()), QStringList{QStringLiteral("Záruka")});
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QVERIFY(noViewButtonSelected());
    QVERIFY(window->unsortedPane().attachedMenu() != nullptr);
    QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Unsorted);
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Záruka"));

    // With no button selected the kind is questions; cancelling changes no list.
    const std::string shownFilter = window->unsortedTable().filterText();
    run("searchUnsorted", [](SearchDialog& d) {
      QVERIFY(d.questionsKindButton()->isChecked());
      type(d.textEdit(), QStringLiteral("reklam"));
      QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
    });
    QCOMPARE(window->unsortedTable().filterText(), shownFilter);
    QVERIFY(noViewButtonSelected());

    // Replies by the prefix list: «RE:» and «Odp:» both.
    run("searchUnsorted", [](SearchDialog& d) {
      d.repliesKindButton()->click();
      type(d.subjectEdit(), QStringLiteral("záruka"));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    QCOMPARE(listed(window->unsortedPane().list()), (QStringList{QStringLiteral("Odp: Záruka"), QStringLiteral("RE: Záruka")}));

    // Nothing found: "Otázky" stays selected with the questions view on.
    window->unsortedPane().allButton()->click();
    run("searchUnsorted", [](SearchDialog& d) {
      QVERIFY(d.allKindButton()->isChecked());
      type(d.textEdit(), QStringLiteral("reklamacia"));  // diacritics count
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    QCOMPARE(messages->shown, std::vector<std::string>{"Správa: Žiadne príspevky neboli nájdené."});
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    QVERIFY(!window->unsortedPane().allButton()->isChecked());
    QCOMPARE(listed(window->unsortedPane().list()), (QStringList{QStringLiteral("Odp: Záruka"), QStringLiteral("Záruka")}));
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(2)"));
    // The buttons work again.
    window->unsortedPane().allButton()->click();
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(3)"));
  }
};

}  // namespace

QTEST_MAIN(SearchCommandsTest)
#include "main_window_search_qttest.moc"
