// The splash form and the about box as a user sees them.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/about_box_qt.h"
#include "app/splash_form_qt.h"

using namespace tarabuk;

class SplashAboutTest : public QObject {
  Q_OBJECT

 private slots:
  void splashStaysThroughWorkAndHidesOnceIdle() {
    SplashForm splash;
    QCOMPARE(splash.size(), QSize(389, 145));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.label()->text(), QStringLiteral("Načítavajú sa databázy..."));
    splash.show();
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    // Work that does not return to the event loop keeps it up however long
    // it takes.
    QTest::qSleep(1200);
    QVERIFY(splash.isVisible());
    // Once idle, its timer hides it and the normal cursor is back.
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // A later command shows it again as a busy notice, and it goes again.
    splash.showNotice(QStringLiteral("Hľadajú sa nové príspevky k diskusii.."));
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.label()->text(), QStringLiteral("Hľadajú sa nové príspevky k diskusii.."));
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void aboutBoxNamesTheProgramAndClosesWithItsButton() {
    AboutBox about;
    QCOMPARE(about.windowTitle(), QStringLiteral("O programe"));
    QCOMPARE(about.productName()->text(), QStringLiteral("Tarabuk"));
    QVERIFY(about.version()->text().contains(QStringLiteral("4,2")));
    QCOMPARE(about.closeButton()->text(), QStringLiteral("Zavrieť"));
    QTimer::singleShot(0, about.closeButton(), &QPushButton::click);
    about.exec();
    QVERIFY(!about.isVisible());
    QCOMPARE(about.minimumSize(), about.maximumSize());  // fixed size
  }
};

QTEST_MAIN(SplashAboutTest)
#include "splash_about_qttest.moc"
