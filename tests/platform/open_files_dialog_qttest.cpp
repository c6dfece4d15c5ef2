// The open dialog of the imports as a user meets it: Slovak buttons and
// dates, and the folder of the last choice at the next opening.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "platform/message_boxes_qt.h"
#include "platform/open_files_dialog_qt.h"
#include "platform/slovak_interface_qt.h"
#include "support/temp_dir.h"

using namespace tarabuk;

namespace {

// Runs act on the open dialog as soon as it is up.
void whenDialogOpens(const std::function<void(QFileDialog*)>& act) {
  // The dialog lists its folder in the background, and on a busy machine a
  // file chosen before the listing is there may not close it: act is done
  // again until the dialog has gone.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      act(dialog);
      if (dialog->isVisible()) return;
    } else {
      return;
    }
    timer->stop();
    timer->deleteLater();
  });
  timer->start(10);
}

class OpenFilesDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseSlovakInterface(*qApp); }

  void speaksSlovak() {
    QCOMPARE(QLocale().standaloneMonthName(12), QStringLiteral("december"));
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.txt", "x");
    QString folder = QString::fromStdString(dir.path().string());
    QString cancel, date, expectedDate;
    whenDialogOpens([&](QFileDialog* dialog) {
      cancel = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
      auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
      date = list->model()->index(0, 3, list->rootIndex()).data().toString();
      expectedDate = QLocale(QLocale::Slovak, QLocale::Slovakia)
                         .toString(QFileInfo(folder + "/a.txt").lastModified(), QLocale::ShortFormat);
      dialog->reject();
    });
    QVERIFY(ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {QStringLiteral("txt súbory (*.txt)")},
                              folder).empty());
    QCOMPARE(cancel, SlovakButtonCaption(mrCancel));
    QCOMPARE(date, expectedDate);
  }

  void reopensWhereFilesWereLastChosen() {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "archiv");
    test::WriteFileBytes(dir / "archiv" / "jan.txt", "x");
    QString folder;  // the first time: the working folder
    const QString archive = QString::fromStdString((dir / "archiv").string());
    whenDialogOpens([&](QFileDialog* dialog) {
      dialog->setDirectory(archive);
      dialog->selectFile(archive + "/jan.txt");
      static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {}, folder);
    QCOMPARE(chosen.size(), std::size_t(1));
    QCOMPARE(chosen[0], dir / "archiv" / "jan.txt");
    QString opensIn;
    whenDialogOpens([&](QFileDialog* dialog) {
      opensIn = dialog->directory().absolutePath();
      dialog->reject();
    });
    QVERIFY(ChooseFilesToOpen(nullptr, QStringLiteral("Načítať txt súbor"), {}, folder).empty());
    QCOMPARE(opensIn, archive);
    QCOMPARE(folder, archive);  // a cancelled dialog keeps it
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
      QString folder = c.shown;
      whenDialogOpens([&](QFileDialog* dialog) {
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
    }
  }
};

}  // namespace

QTEST_MAIN(OpenFilesDialogTest)
#include "open_files_dialog_qttest.moc"
