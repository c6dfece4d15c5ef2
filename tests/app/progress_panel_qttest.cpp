// The progress panel as a long command uses it: where its bars and label sit,
// the label that follows the overall bar, the hourglass that is always given
// back, and parts drawn at once from the state the command set.
#include <QtTest/QtTest>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <vector>

#include "app/progress_panel_qt.h"
#include "util/cp1250.h"

using tarabuk::ProgressPanelQt;
using tarabuk::ProgressPart;
using tarabuk::W;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The main window's arrangement: the working area and the panel in one stack.
struct Window {
  Window() {
    working = new QWidget(&stack);
    stack.addWidget(working);
    panel = new ProgressPanelQt(&stack, working, &stack);
    stack.setCurrentWidget(working);
  }
  void show(int width, int height) {
    stack.resize(width, height);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
  }
  QStackedWidget stack;
  QWidget* working;
  ProgressPanelQt* panel;
};

}  // namespace

class ProgressPanelTest : public QObject {
  Q_OBJECT
 private slots:
  void startsAsTheCommandsExpect() {
    Window w;
    QVERIFY(w.stack.indexOf(w.panel) >= 0);
    QVERIFY(!w.panel->inFront());
    QCOMPARE(w.panel->captionLabel()->text(), QStringLiteral("Načítava sa pošta z Outlooku, čakajte prosím..."));
    const QFont font = w.panel->captionLabel()->font();
    QCOMPARE(font.family(), QStringLiteral("Bookman Old Style"));
    QCOMPARE(font.pixelSize(), 16);
    QVERIFY(font.bold());
    QVERIFY(w.panel->captionLabel()->alignment() & Qt::AlignHCenter);
    QVERIFY(w.panel->remainingTimeLabel()->alignment() & Qt::AlignHCenter);
    for (QProgressBar* bar : {w.panel->overallBar(), w.panel->itemBar()}) {
      QCOMPARE(bar->size(), QSize(385, 16));
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), 100);
    }
  }

  void centresHalvesToEven() {
    struct Case {
      int total, left;
    };
    // (total - 385) / 2: 207.5 and 208.5 both go to 208, -0.5 to 0, -1.5 to -2.
    for (const Case c : std::vector<Case>{
             {800, 208}, {801, 208}, {802, 208}, {803, 209}, {804, 210}, {384, 0}, {385, 0}, {382, -2}, {383, -1}})
      QVERIFY2(ProgressPanelQt::CentredLeft(c.total, 385) == c.left, qPrintable(QString::number(c.total)));
  }

  void placesBarsAndLabelFromTheBottom_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("barLeft");
    QTest::newRow("even, halfway rounds up") << 800 << 600 << 208;
    QTest::newRow("odd") << 801 << 457 << 208;
    QTest::newRow("even, halfway rounds down") << 1002 << 500 << 308;
  }
  void placesBarsAndLabelFromTheBottom() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, barLeft);
    Window w;
    w.show(width, height);
    ProgressPanelQt& p = *w.panel;
    p.overall.visible = p.item.visible = true;
    p.bringToFront();
    p.repaint(ProgressPart::Panel);
    QCOMPARE(p.size(), QSize(width, height));
    QCOMPARE(p.overallBar()->geometry(), QRect(barLeft, height - 41, 385, 16));
    QCOMPARE(p.itemBar()->geometry(), QRect(barLeft, height - 73, 385, 16));
    QCOMPARE(p.remainingTimeLabel()->x(), 0);
    QCOMPARE(p.remainingTimeLabel()->y(), height - 20);
    QCOMPARE(p.remainingTimeLabel()->width(), width);
    QCOMPARE(p.captionLabel()->geometry(), p.rect());
    // The text import's narrower label.
    p.labelInset = 10;
    p.repaint(ProgressPart::Label);
    QCOMPARE(p.remainingTimeLabel()->width(), width - 10);
    // A wider window moves everything along.
    w.stack.resize(width + 100, height + 50);
    QTRY_COMPARE(p.width(), width + 100);
    QCOMPARE(p.overallBar()->geometry(), QRect(barLeft + 50, height + 50 - 41, 385, 16));
    QCOMPARE(p.itemBar()->y(), height + 50 - 73);
    QCOMPARE(p.remainingTimeLabel()->geometry().topLeft(), QPoint(0, height + 50 - 20));
    QCOMPARE(p.remainingTimeLabel()->width(), width + 100 - 10);
    p.sendToBack();
  }

  void labelFollowsTheOverallBar() {
    Window w;
    w.show(800, 600);
    ProgressPanelQt& p = *w.panel;
    p.bringToFront();
    // Whichever part the command repaints, the label shows with the bar.
    for (ProgressPart part :
         {ProgressPart::Panel, ProgressPart::OverallBar, ProgressPart::ItemBar, ProgressPart::Label}) {
      for (bool shown : {true, false, true}) {
        p.overall.visible = shown;
        p.item.visible = !shown;
        p.repaint(part);
        QCOMPARE(p.overallBar()->isVisible(), shown);
        QCOMPARE(p.remainingTimeLabel()->isVisible(), shown);
        QCOMPARE(p.itemBar()->isVisible(), !shown);
      }
    }
    p.sendToBack();
  }

  void givesTheCursorBackOnce() {
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Someone else's override below ours must survive.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
      Window w;
      w.show(640, 480);
      ProgressPanelQt& p = *w.panel;
      p.bringToFront();
      p.bringToFront();
      QVERIFY(p.inFront());
      QCOMPARE(w.stack.currentWidget(), w.panel);
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      p.sendToBack();
      QVERIFY(!p.inFront());
      QCOMPARE(w.stack.currentWidget(), w.working);
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
      p.sendToBack();
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
      // A panel that goes away in front takes its hourglass with it.
      p.bringToFront();
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void repaintDrawsTheStateAtOnce() {
    Window w;
    w.show(800, 600);
    ProgressPanelQt& p = *w.panel;
    p.bringToFront();
    p.caption = W("Vytvárajú sa nové diskusie...");
    p.overall = {true, 50, 25};
    p.item = {true, 10, 3};
    p.label = W("Zostávajúci čas: 2 min.");
    p.repaint(ProgressPart::Panel);
    QCOMPARE(p.captionLabel()->text(), QStringLiteral("Vytvárajú sa nové diskusie..."));
    QCOMPARE(p.overallBar()->maximum(), 50);
    QCOMPARE(p.overallBar()->value(), 25);
    QCOMPARE(p.itemBar()->maximum(), 10);
    QCOMPARE(p.itemBar()->value(), 3);
    QCOMPARE(p.remainingTimeLabel()->text(), QStringLiteral("Zostávajúci čas: 2 min."));

    // The command never returns to the event loop: each part is drawn
    // inside repaint itself.
    PaintCounter panel(&p), bar1(p.overallBar()), bar2(p.itemBar()), label(p.remainingTimeLabel());
    p.item.position = 4;
    p.repaint(ProgressPart::ItemBar);
    QCOMPARE(p.itemBar()->value(), 4);
    QVERIFY(bar2.count > 0);
    QCOMPARE(bar1.count, 0);
    p.overall.position = 26;
    p.repaint(ProgressPart::OverallBar);
    QCOMPARE(p.overallBar()->value(), 26);
    QVERIFY(bar1.count > 0);
    p.label = W("Zostávajúci čas: 1 min.");
    p.repaint(ProgressPart::Label);
    QCOMPARE(p.remainingTimeLabel()->text(), QStringLiteral("Zostávajúci čas: 1 min."));
    QVERIFY(label.count > 0);
    const int panelPaints = panel.count;
    p.repaint(ProgressPart::Panel);
    QVERIFY(panel.count > panelPaints);

    // Positions past the end fill the bar; an empty range draws an empty
    // bar, not Qt's busy indicator.
    p.overall = {true, 20, 35};
    p.item = {true, 0, 0};
    p.repaint(ProgressPart::Panel);
    QCOMPARE(p.overallBar()->value(), 20);
    QVERIFY(p.itemBar()->maximum() > p.itemBar()->minimum());
    QCOMPARE(p.itemBar()->value(), 0);
    p.item = {true, -1, 0};
    p.repaint(ProgressPart::ItemBar);
    QCOMPARE(p.itemBar()->minimum(), 0);
    p.item = {true, 100, 60};
    p.repaint(ProgressPart::ItemBar);
    QCOMPARE(p.itemBar()->value(), 60);
    p.sendToBack();
  }

  void showReadingPaneCallsTheHook() {
    Window w;
    w.panel->showReadingPane(false);  // no hook yet: nothing happens
    std::vector<bool> calls;
    w.panel->setReadingPaneHook([&calls](bool shown) { calls.push_back(shown); });
    w.panel->showReadingPane(false);
    w.panel->showReadingPane(true);
    QCOMPARE(calls, (std::vector<bool>{false, true}));
  }
};

QTEST_MAIN(ProgressPanelTest)
#include "progress_panel_qttest.moc"
