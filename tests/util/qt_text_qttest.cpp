// The forms show core text (Windows-1250) as QString and give typed text
// back as Windows-1250.
#include <QtTest/QtTest>

#include "util/qt_text_qt.h"
#include "platform/system_date_format_qt.h"

class QtTextTest : public QObject {
  Q_OBJECT
private slots:
  void roundTripsSlovakText() {
    const QString shown = QString::fromUtf8("Žltučký kôň úpel ďábelské ódy – „áno“");
    const std::string core = tarabuk::fromQString(shown);
    QCOMPARE(static_cast<unsigned char>(core[0]), 0x8E);
    QCOMPARE(tarabuk::toQString(core), shown);
  }
  void systemDateFormatWritesFourDigitYears() {
    for (const char* name : {"sk_SK", "en_US", "de_DE", "C"}) {
      const tarabuk::DateFormat format = tarabuk::SystemShortDateFormat(QLocale(QString::fromLatin1(name)));
      const auto day = tarabuk::Date::fromYmd(2003, 1, 7);
      const std::string text = format.format(*day);
      QVERIFY2(text.find("2003") != std::string::npos, (std::string(name) + ": " + text).c_str());
      QCOMPARE(format.parse(text), day);
    }
  }
  void aSystemWithoutALanguageWritesSlovakDates() {
    const auto day = tarabuk::Date::fromYmd(2003, 1, 7);
    QCOMPARE(tarabuk::SystemShortDateFormat(QLocale::c()).format(*day), std::string("7.1.2003"));
  }
  void replacesWhatWindows1250Lacks() {
    QCOMPARE(tarabuk::fromQString(QString::fromUtf8("ø日")), std::string("??"));
  }
};

QTEST_MAIN(QtTextTest)
#include "qt_text_qttest.moc"
