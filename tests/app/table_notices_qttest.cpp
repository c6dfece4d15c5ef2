// The table engine's notices in the window: a damaged text found while the
// lists and the reading pane are drawn is told in a warning box once the
// drawing is over, and the window goes on.
#include <QApplication>
#include <QTest>
#include <memory>

#include "app/main_window_qt.h"
#include "store/post_tables.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace tarabuk {

class TableNoticesTest : public QObject, public test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() { setUpWindowTest(LocalDateTime{2003, 2, 1, 10, 0, 0, 0}); }
  void cleanup() { tearDownWindowTest(); }

  void aDamagedTextIsToldInAWarningBox() {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() + "\r\nVerzia=4\r\n"));
    test::WriteFileBytes(*dir / "TreeView.trv", W("Počítače\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      for (int i = 0; i < 2; ++i) {
        unsorted.insert();
        unsorted.setFieldText("OD", "eva");
        unsorted.setFieldText("REPLY_TO", "eva@x.sk");
        unsorted.setFieldDate("DATUM", Date::fromYmd(2003, 1, 13 + i));
        unsorted.setFieldText("VEC", W(i == 0 ? "Otázka" : "Druhá"));
        unsorted.setFieldText("SPRAVA", std::string(600, 'a' + static_cast<char>(i)));
        unsorted.setFieldNumber("EVCIS", i + 1);
        unsorted.post();
      }
    }
    std::string dbt = test::ReadFileBytes(*dir / "nezaradene.dbt");
    dbt.replace(512, 512, std::string(512, '\0'));  // the first text's first block, torn
    test::WriteFileBytes(*dir / "nezaradene.dbt", dbt);

    openWindow();
    // Every text is read, as a search reads them.
    TableCursor& unsorted = window->unsortedTable();
    unsorted.setFiltered(false);
    for (unsorted.first(); !unsorted.eof(); unsorted.next()) unsorted.fieldText("SPRAVA");
    QTRY_VERIFY(!messages->shown.empty());
    QCOMPARE(messages->shown.size(), std::size_t{1});
    const QString shown = QString::fromStdString(messages->shown[0]);
    QVERIFY2(shown.startsWith("Pozor!: Text záznamu 1 tabuľky"), qPrintable(shown));
    QVERIFY2(shown.contains("blok 1"), qPrintable(shown));
    unsorted.first();
    QCOMPARE(unsorted.fieldText("SPRAVA"), std::string());
    unsorted.next();
    QCOMPARE(unsorted.fieldText("SPRAVA"), std::string(600, 'b'));
  }
};

}  // namespace tarabuk

QTEST_MAIN(tarabuk::TableNoticesTest)
#include "table_notices_qttest.moc"
