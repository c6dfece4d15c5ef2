// The lists over the table cursors: what they show, the current row that is
// the cursor's current record both ways, the rows kept in step with every
// change of the cursor, the list's signals, and a large set read only where
// it shows.
#include <QtTest/QtTest>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store/post_tables.h"
#include "store/table_cursor.h"
#include "util/reply_blocks.h"
#include "util/cp1250.h"
#include "util/qt_text_qt.h"
#include "views/cursor_table_model_qt.h"

using tarabuk::CursorColumn;
using tarabuk::CursorTableModel;
using tarabuk::CursorTableView;
using tarabuk::TableCursor;
using tarabuk::W;

namespace {

struct Post {
  const char* od;
  const char* replyTo;
  const char* datum;  // d.M.yyyy
  const char* vec;
};

// Both post tables in a fresh folder, open, the unsorted one filled.
struct Tables {
  explicit Tables(const std::vector<Post>& posts = {}) {
    tarabuk::SetShortDateFormat(tarabuk::DateFormat("d.M.yyyy"));
    tarabuk::OpenPostTables(sorted, unsorted, dir.path().toStdString());
    for (const Post& p : posts) add(p);
    // Dates are shown in the user's format, whatever they were typed in.
    tarabuk::SetShortDateFormat(tarabuk::DateFormat("dd.MM.yyyy"));
    unsorted.first();
  }
  ~Tables() { tarabuk::SetShortDateFormat(tarabuk::DateFormat("d.M.yyyy")); }
  void add(const Post& p) {
    unsorted.insert();
    unsorted.setFieldText("OD", W(p.od));
    unsorted.setFieldText("REPLY_TO", W(p.replyTo));
    unsorted.setFieldDateText("DATUM", p.datum);
    unsorted.setFieldText("VEC", W(p.vec));
    unsorted.post();
  }
  QTemporaryDir dir;
  TableCursor sorted{tarabuk::SortedTableDef()};
  TableCursor unsorted{tarabuk::UnsortedTableDef()};
};

std::vector<CursorColumn> unsortedColumns() {
  return {{QStringLiteral("vec"), "VEC", 141}, {QStringLiteral("dátum"), "DATUM", -1}, {QStringLiteral("Od"), "OD", 89}};
}

const std::vector<Post> kPosts = {
    {"Ľubo Šťastný", "lubo@example.sk", "7.1.2003", "Žiarovka v kúpeľni"},
    {"Anna", "anna@example.sk", "8.1.2003", "RE: Žiarovka v kúpeľni"},
    {"Cyril", "cyril@example.sk", "9.1.2003", "Bicykel"},
    {"Dana", "dana@example.sk", "10.1.2003", "RE: Bicykel"},
    {"Eva", "eva@example.sk", "11.1.2003", "Čerpadlo"},
};

QString shown(const CursorTableModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

// Every row of the model shows the record the cursor has at that position.
void checkRowsMatchCursor(const CursorTableModel& model) {
  TableCursor& c = model.cursor();
  QCOMPARE(model.rowCount(), c.recordCount());
  const int vec = c.fieldIndex("VEC");
  for (int r = 0; r < model.rowCount(); ++r)
    QCOMPARE(shown(model, r, 0), tarabuk::toQString(c.rowText(c.rowAt(r), vec)));
}

// The list's current row is the cursor's current record, and it is selected.
void checkViewOnCursor(const CursorTableView& view) {
  const TableCursor& c = view.cursorModel()->cursor();
  const int row = c.currentPosition();
  QCOMPARE(view.currentIndex().isValid() ? view.currentIndex().row() : -1, row);
  if (row >= 0) QVERIFY(view.selectionModel()->isRowSelected(row, {}));
}

// Counts what the views ask for.
class CountingModel : public CursorTableModel {
 public:
  using CursorTableModel::CursorTableModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) {
      ++calls;
      rows.insert(index.row());
    }
    return CursorTableModel::data(index, role);
  }
  mutable int calls = 0;
  mutable std::set<int> rows;
};

}  // namespace

class CursorTableModelTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheCursorsRecordsInItsOrder() {
    Tables t(kPosts);
    t.unsorted.setIndexName("VEC");
    CursorTableModel model(t.unsorted, unsortedColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("vec"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("dátum"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Od"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    // Slovak order: Č after B, RE: before Ž.
    const QStringList subjects = {QStringLiteral("Bicykel"), QStringLiteral("Čerpadlo"), QStringLiteral("RE: Bicykel"),
                                  QStringLiteral("RE: Žiarovka v kúpeľni"), QStringLiteral("Žiarovka v kúpeľni")};
    for (int r = 0; r < 5; ++r) QCOMPARE(shown(model, r, 0), subjects[r]);
    QCOMPARE(shown(model, 4, 1), QStringLiteral("07.01.2003"));
    QCOMPARE(shown(model, 4, 2), QStringLiteral("Ľubo Šťastný"));
    QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    // A list made before its table opens fills when it does.
    t.unsorted.close();
    QCOMPARE(model.rowCount(), 0);
    t.unsorted.open();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(shown(model, 0, 0), QStringLiteral("Bicykel"));
  }

  // A date column fits its widest date in the user's format, blanks and
  // dots of the Slovak one included.
  void aDateColumnFitsItsWidestDate() {
    Tables t(kPosts);
    t.add({"Eva", "eva@example.sk", "29.12.2026", "Koniec roka"});
    for (const char* format : {"d. M. yyyy", "dd.MM.yyyy"}) {
      tarabuk::SetShortDateFormat(tarabuk::DateFormat(format));
      CursorTableModel model(t.unsorted, {{QStringLiteral("dátum"), "DATUM", -1}});
      CursorTableView view;
      view.setCursorModel(&model);
      view.resize(400, 300);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      view.applyColumnWidths();
      // What the view itself needs to show every date of its rows whole.
      QVERIFY2(view.columnWidth(0) >= static_cast<const QAbstractItemView&>(view).sizeHintForColumn(0), format);
    }
  }

  void currentRowIsTheCurrentRecordBothWays() {
    Tables t(kPosts);
    CursorTableModel model(t.unsorted, unsortedColumns());
    CursorTableView view;
    view.setCursorModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    checkViewOnCursor(view);
    QCOMPARE(t.unsorted.currentPosition(), 0);

    t.unsorted.moveTo(3);
    checkViewOnCursor(view);
    t.unsorted.prior();
    checkViewOnCursor(view);

    // The user's moves move the cursor.
    view.setCurrentIndex(model.index(4, 1));
    QCOMPARE(t.unsorted.currentPosition(), 4);
    QCOMPARE(t.unsorted.recNo(), 5);
    view.setFocus();
    // Home and End stay in the row, with Ctrl they go to the first and last.
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(t.unsorted.currentPosition(), 4);
    QCOMPARE(view.currentIndex().column(), 0);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t.unsorted.currentPosition(), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(t.unsorted.currentPosition(), 2);
    QCOMPARE(t.unsorted.fieldText("VEC"), W("Bicykel"));
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(t.unsorted.currentPosition(), 1);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(t.unsorted.currentPosition(), 4);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(t.unsorted.currentPosition(), 4);
    const QRect cell = view.visualRect(model.index(2, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(t.unsorted.currentPosition(), 2);
    checkViewOnCursor(view);
  }

  void viewsAndOrdersStartAgainOnTheCurrentRecord() {
    Tables t(kPosts);
    CursorTableModel model(t.unsorted, unsortedColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    CursorTableView view;
    view.setCursorModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    t.unsorted.setFilterText("VEC='RE: *'");
    t.unsorted.setFiltered(true);
    QVERIFY(resets.count() > 0);
    QCOMPARE(model.rowCount(), 2);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);

    // A view with nothing in it, and back.
    t.unsorted.setFilterText("VEC='Nikde*'");
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!view.currentIndex().isValid());
    t.unsorted.setFiltered(false);
    QCOMPARE(model.rowCount(), 5);
    checkViewOnCursor(view);

    // A new order keeps the current record, now at another row.
    t.unsorted.moveTo(4);  // Čerpadlo, the last by record number
    t.unsorted.setIndexName("VEC");
    QCOMPARE(t.unsorted.currentPosition(), 1);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);
    QCOMPARE(shown(model, view.currentIndex().row(), 0), QStringLiteral("Čerpadlo"));
    t.unsorted.setIndexName("OD");  // Eva's, before Ľubo's
    QCOMPARE(t.unsorted.currentPosition(), 3);
    checkViewOnCursor(view);
    QCOMPARE(shown(model, view.currentIndex().row(), 0), QStringLiteral("Čerpadlo"));
  }

  void insertsAndEditsKeepTheRowsInStep() {
    Tables t(kPosts);
    t.unsorted.setIndexName("VEC");
    t.unsorted.setFilterText("not (REPLY_TO='*')");
    t.unsorted.setFiltered(true);
    CursorTableModel model(t.unsorted, unsortedColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    CursorTableView view;
    view.setCursorModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A new record enters the set at its place in the order and stays current.
    t.add({"Fero", "fero@example.sk", "12.1.2003", "Cesta"});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 6);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);
    QCOMPARE(shown(model, view.currentIndex().row(), 0), QStringLiteral("Cesta"));

    // An edit that keeps the record where it is redraws its row.
    t.unsorted.edit();
    t.unsorted.setFieldText("OD", W("František"));
    t.unsorted.post();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(shown(model, 1, 2), QStringLiteral("František"));
    checkViewOnCursor(view);

    // An edit that moves it in the order.
    t.unsorted.edit();
    t.unsorted.setFieldText("VEC", W("Zámok"));
    t.unsorted.post();
    QCOMPARE(t.unsorted.currentPosition(), 4);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);
    QCOMPARE(shown(model, 4, 0), QStringLiteral("Zámok"));

    // An edit that takes it out of the set: the next record becomes current
    // and the list does not move the cursor on its own meanwhile.
    removed.clear();
    t.unsorted.moveTo(1);  // Čerpadlo; next is RE: Bicykel
    std::vector<int> moves;
    const int observer = t.unsorted.addObserver([&moves](tarabuk::CursorChange change, int position) {
      if (change == tarabuk::CursorChange::Current) moves.push_back(position);
    });
    t.unsorted.edit();
    t.unsorted.setFieldText("REPLY_TO", "*");
    t.unsorted.post();
    t.unsorted.removeObserver(observer);
    QCOMPARE(moves, std::vector<int>{1});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(t.unsorted.fieldText("VEC"), W("RE: Bicykel"));
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);
    // The last one: the previous becomes current.
    t.unsorted.moveTo(4);
    t.unsorted.edit();
    t.unsorted.setFieldText("REPLY_TO", "*");
    t.unsorted.post();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(t.unsorted.currentPosition(), 3);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);

    // A new record the filter does not select stays current outside the set.
    t.add({"Gita", "*", "13.1.2003", "Mimo"});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(t.unsorted.currentPosition(), -1);
    checkViewOnCursor(view);
    QVERIFY(!view.selectionModel()->hasSelection());

    // Changes while the cursor is silent reach the list as one reset.
    t.unsorted.disableControls();
    t.add({"Hana", "hana@example.sk", "14.1.2003", "Auto"});
    t.add({"Igor", "igor@example.sk", "15.1.2003", "Brána"});
    t.unsorted.enableControls();
    QCOMPARE(model.rowCount(), 6);
    checkRowsMatchCursor(model);
    checkViewOnCursor(view);
  }

  void signalsOfTheList() {
    Tables t(kPosts);
    CursorTableModel model(t.unsorted, unsortedColumns());
    CursorTableView view;
    view.setCursorModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy entered(&view, &CursorTableView::entered);
    QSignalSpy titles(&view, &CursorTableView::titleClicked);

    // Entering the list by the keyboard or the mouse counts; the focus
    // coming back with the window or after a menu does not.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
      QFocusEvent back(QEvent::FocusIn, reason);
      QApplication::sendEvent(&view, &back);
    }
    QCOMPARE(entered.count(), 0);
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason, Qt::OtherFocusReason}) {
      QFocusEvent in(QEvent::FocusIn, reason);
      QApplication::sendEvent(&view, &in);
    }
    QCOMPARE(entered.count(), 3);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(entered.count(), 4);
    QTest::keyClick(&view, Qt::Key_F10);  // a key the list itself ignores
    QCOMPARE(entered.count(), 5);
    // A click counts at its release; a release whose press went elsewhere
    // (the double click that closed a dialog over the list) does not.
    const QPoint cell = view.visualRect(model.index(0, 0)).center();
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(entered.count(), 5);
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, cell);
    const int pressed = entered.count();
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, cell);
    QCOMPARE(entered.count(), pressed + 1);

    QHeaderView* header = view.horizontalHeader();
    const QPoint onDate(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onDate);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("dátum"));
    // A title click chooses no cells.
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);

    // Starting widths: the named ones, and the grid's default for the date
    // (ten digits, or the title when it is wider).
    QCOMPARE(view.columnWidth(0), 141);
    QCOMPARE(view.columnWidth(2), 89);
    const int digits = 10 * view.fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
    QCOMPARE(view.columnWidth(1), std::max(digits, header->fontMetrics().horizontalAdvance(QStringLiteral("dátum")) + 4));
  }

  void largeSetIsReadOnlyWhereItShows() {
    Tables t;
    constexpr int kCount = 100000;
    t.unsorted.disableControls();
    for (int i = 0; i < kCount; ++i) {
      const std::string n = std::to_string(i);
      t.unsorted.insert();
      t.unsorted.setFieldText("OD", "Posielatel " + n);
      t.unsorted.setFieldText("VEC", "Vec " + n);
      t.unsorted.post();
    }
    t.unsorted.enableControls();
    t.unsorted.first();
    QCOMPARE(t.unsorted.recordCount(), kCount);

    // A counted column reads its field's text once for each drawn record.
    std::vector<CursorColumn> columns = unsortedColumns();
    int counted = 0;
    columns.push_back({QStringLiteral("odp."), "SPRAVA", -1, [&counted](const std::string& text) {
                         ++counted;
                         return tarabuk::CountReplyBlocks(text);
                       }});
    CountingModel model(t.unsorted, columns);
    CursorTableView view;
    view.setCursorModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    const int visible = view.viewport()->height() / view.rowHeight(0) + 2;
    const int cells = visible * model.columnCount();
    QVERIFY2(model.calls <= 4 * cells, qPrintable(QString::number(model.calls)));
    QVERIFY2(counted > 0 && counted <= visible, qPrintable(QString::number(counted)));

    // To the end by the keyboard: the cursor follows and only the rows on
    // the way's end are read.
    model.calls = 0;
    model.rows.clear();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    QCOMPARE(t.unsorted.currentPosition(), kCount - 1);
    QVERIFY2(model.calls <= 4 * cells, qPrintable(QString::number(model.calls)));
    QVERIFY(model.rows.count(kCount - 1));
    QVERIFY(*model.rows.begin() >= kCount - 2 * visible);

    // Dragging the scroll bar through the whole set.
    model.calls = 0;
    model.rows.clear();
    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 0; step <= 10; ++step) {
      bar->setValue(bar->maximum() * (10 - step) / 10);
      view.viewport()->repaint();
    }
    QVERIFY2(model.calls <= 11 * 4 * cells, qPrintable(QString::number(model.calls)));
    QVERIFY2(counted <= 13 * visible, qPrintable(QString::number(counted)));
    QVERIFY(model.rows.count(0));

    // Typed letters search nothing.
    model.calls = 0;
    QTest::keyClicks(&view, QStringLiteral("zzz"));
    QCOMPARE(t.unsorted.currentPosition(), kCount - 1);
    QVERIFY2(model.calls <= 4 * cells, qPrintable(QString::number(model.calls)));
  }
};

QTEST_MAIN(CursorTableModelTest)
#include "cursor_table_model_qttest.moc"
