// The open dialog of the imports as a user meets it: Slovak buttons and
// dates, and the folder of the last choice at the next opening.
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "platform/message_boxes_qt.h"
#include "platform/open_files_dialog_qt.h"
#include "platform/registry_file.h"
#include "platform/remembered_folder.h"
#include "platform/slovak_interface_qt.h"
#include "support/temp_dir.h"

using namespace tarabuk;

namespace {

// How long a dialog may take to come and to go again.
constexpr int kDialogDeadlineMs = 10000;

// Acts on the open dialog as soon as it is up, and again while it stays up.
// A dialog that has not gone by the deadline fails the test, and it is
// rejected with any box above it, so that the call that opened it returns;
// a dialog that never came fails the test when the script ends.
class DialogScript {
 public:
  explicit DialogScript(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { tryAct(); });
    poll_.start(10);
    // A timer of its own: a timer does not fire again while its handler
    // runs, and act may wait in a loop of its own.
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this] { giveUp(); });
    deadline_.start(kDialogDeadlineMs);
  }
  ~DialogScript() {
    if (!acted_ && !gaveUp_) QTest::qFail("no dialog came", __FILE__, __LINE__);
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

 private:
  void tryAct() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    acted_ = true;
    act_(dialog);
    if (!dialog->isVisible()) {
      poll_.stop();
      deadline_.stop();
    }
  }
  void giveUp() {
    poll_.stop();
    gaveUp_ = true;
    QTest::qFail(acted_ ? "the dialog did not close in time" : "no dialog came in time", __FILE__, __LINE__);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  }

  std::function<void(QFileDialog*)> act_;
  QTimer poll_, deadline_;
  bool acted_ = false;
  bool gaveUp_ = false;
};

class OpenFilesDialogTest : public QObject {
  Q_OBJECT

 public:
  // Before the application exists. The dialog keeps its history in the
  // user's configuration, which other programs and tests write at the same
  // time under a lock: this test keeps its own. A wait that no dialog
  // deadline ends (a call that blocks outside the event loop) ends in a
  // minute rather than in Qt Test's five.
  static void initMain() {
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "60000");
  }

 private slots:
  void initTestCase() { UseSlovakInterface(*qApp); }

  // The list's sizes and dates in the Slovak format, the kind of a folder
  // in Slovak (Qt 6 asks for it where its catalogue has none), and every
  // column as wide as its caption, the dates' one as the widest date and the
  // kinds' one as a text file's.
  void speaksSlovak() {
    QCOMPARE(QLocale().standaloneMonthName(12), QStringLiteral("december"));
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.txt", "xy");
    std::filesystem::create_directories(dir / "Archív");
    const QString path = QString::fromStdString(dir.path().string());
    RememberedFolder folder;
    folder.remember(dir.path());
    QString cancel, date, expectedDate;
    QStringList rows, cut;
    DialogScript script([&](QFileDialog* dialog) {
      cancel = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
      auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
      for (int row = 0; row < 2; ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
          cells << list->model()->index(row, column, list->rootIndex()).data().toString();
        rows << cells.join(QStringLiteral(" | "));
      }
      date = list->model()->index(1, 3, list->rootIndex()).data().toString();
      expectedDate = QLocale(QLocale::Slovak, QLocale::Slovakia)
                         .toString(QFileInfo(path + "/a.txt").lastModified(), QLocale::ShortFormat);
      QHeaderView* header = list->header();
      for (int column = 0; column < header->count(); ++column)
        if (header->sectionSize(column) < header->sectionSizeHint(column))
          cut << header->model()->headerData(column, Qt::Horizontal).toString();
      const QString widestDate = QLocale().toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
      if (header->sectionSize(3) <= list->fontMetrics().horizontalAdvance(widestDate)) cut << widestDate;
      const QString kind = list->model()->index(1, 2, list->rootIndex()).data().toString();
      if (header->sectionSize(2) <= list->fontMetrics().horizontalAdvance(kind)) cut << kind;
      dialog->reject();
    });
    QVERIFY(ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {}, folder).empty());
    QCOMPARE(cancel, SlovakButtonCaption(mrCancel));
    QCOMPARE(date, expectedDate);
    QCOMPARE(cut, QStringList());
    QCOMPARE(rows.value(0), QStringLiteral("Archív |  | Priečinok"));
    QVERIFY2(rows.value(1).startsWith(QStringLiteral("a.txt | 2 bajty | ")), qPrintable(rows.value(1)));
  }

  // Where the files lie, whether they were picked in the dialog's folder or
  // typed with a folder of their own; a restart reads it from the registry
  // file, and a cancelled dialog keeps it.
  void reopensWhereFilesWereLastChosen() {
    test::TempDir dir;
    for (const char* sub : {"archiv", "iné"}) {
      std::filesystem::create_directories(dir / sub);
      test::WriteFileBytes(dir / sub / "jan.txt", "x");
    }
    const QString archive = QString::fromStdString((dir / "archiv").string());
    const QString other = QString::fromStdString((dir / "iné").string());
    RegistryFile registry(dir / "Tarabuk.reg");
    const struct {
      const char* name;
      QString shown, typed, remembered;
    } cases[] = {
        {"picked", archive, QStringLiteral("jan.txt"), archive},
        {"typed with its folder", archive, other + "/jan.txt", other},
    };
    for (const auto& c : cases) {
      RememberedFolder folder(registry, ImportFolderValueName());
      {
        DialogScript choose([&](QFileDialog* dialog) {
          dialog->setDirectory(c.shown);
          // Typed, as the dialog takes a name whether or not its list shows it
          // yet; selectFile() leaves the name field alone while it has the focus.
          // In the name field, which has the focus as the user types in it:
          // without it the dialog keeps a file of the list selected beside.
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          QVERIFY(name);
          dialog->activateWindow();
          name->setFocus();
          QTRY_VERIFY(name->hasFocus());
          name->setText(c.typed);
          static_cast<QDialog*>(dialog)->accept();
        });
        const auto chosen = ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {}, folder);
        QCOMPARE(chosen, std::vector<std::filesystem::path>{c.remembered.toStdString() + "/jan.txt"});
      }
      RememberedFolder afterRestart(registry, ImportFolderValueName());
      QString opensIn;
      DialogScript cancel([&](QFileDialog* dialog) {
        opensIn = dialog->directory().absolutePath();
        dialog->reject();
      });
      QVERIFY(ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {}, afterRestart).empty());
      QVERIFY2(opensIn == c.remembered, c.name);
      QCOMPARE(QString::fromStdString(afterRestart.folder().string()), c.remembered);
    }
  }

  // A mail program that keeps a file per message keeps a folder of them.
  void theFolderButtonChoosesTheSelectedFolderOrTheOneShown() {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "Mail" / "linux-sk" / "cur");
    const QString mail = QString::fromStdString((dir / "Mail").string());
    const QString list = mail + "/linux-sk";
    const struct {
      QString shown, selected;
      std::filesystem::path chosen;
    } cases[] = {{list, {}, dir / "Mail" / "linux-sk"}, {mail, list, dir / "Mail" / "linux-sk"}};
    for (const auto& c : cases) {
      RememberedFolder folder;
      folder.remember(c.shown.toStdString());
      DialogScript script([&](QFileDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(kChooseFolderButtonName));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Načítať celý priečinok"));
        if (!c.selected.isEmpty()) {
          // As a click on the folder in the list selects it.
          auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
          QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
          const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
          QCOMPARE(row.data().toString(), QStringLiteral("linux-sk"));
          view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        button->click();
      });
      const auto chosen = ChooseFilesToOpen(nullptr, QStringLiteral("Načítať mbox súbor"), {}, folder,
                                            QStringLiteral("Načítať celý priečinok"));
      QCOMPARE(chosen, std::vector<std::filesystem::path>{c.chosen});
      QCOMPARE(QString::fromStdString(folder.folder().string()), c.shown);
    }
  }

  // The store folder of the settings is chosen in the same dialog.
  void choosesAnExistingFolder() {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "Pošta" / "Outlook");
    const QString mail = QString::fromStdString((dir / "Pošta").string());
    QString opensIn, kind;
    DialogScript script([&](QFileDialog* dialog) {
      opensIn = dialog->directory().absolutePath();
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
      kind = list->model()->index(0, 2, list->rootIndex()).data().toString();
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Outlook"));
      static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(ChooseExistingFolder(nullptr, QStringLiteral("Priečinok Outlooku"), mail), mail + "/Outlook");
    QCOMPARE(opensIn, mail);
    QCOMPARE(kind, QStringLiteral("Priečinok"));
  }
};

}  // namespace

QTEST_MAIN(OpenFilesDialogTest)
#include "open_files_dialog_qttest.moc"
