// The Slovak message boxes as a user meets them: title, icon, button captions
// with their accelerators, which button Enter and Esc press, and the results.
#include <QtTest/QtTest>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <functional>
#include <vector>

#include "util/cp1250.h"
#include "platform/message_boxes_qt.h"

using tarabuk::MessageButton;
using tarabuk::MessageButtons;
using tarabuk::MessageKind;
using tarabuk::SlovakMessageDialog;

namespace {

using Act = std::function<void(SlovakMessageDialog&)>;

// Answers the dialogs that come next, one action each, once they are up and
// running modally. A dialog left unanswered closes after a few seconds with
// -1, so a failing test does not hang.
class Answers {
 public:
  // Installs a hook that runs before a dialog's exec and only queues timers there. They fire
  // inside the dialog's own event loop, which is how an action can reach a dialog while the
  // calling test is blocked in it.
  explicit Answers(std::vector<Act> acts) : acts_(std::move(acts)) {
    previous_ = SlovakMessageDialog::setBeforeExec([this](SlovakMessageDialog& d) {
      // The dialog is the timer's context object, so this call is dropped if the dialog is
      // destroyed before the five seconds are over.
      QTimer::singleShot(5000, &d, [&d] { d.done(-1); });
      // A dialog beyond the listed actions gets the timeout alone.
      if (next_ >= acts_.size()) return;
      Act act = acts_[next_++];
      QTimer::singleShot(0, &d, [&d, act] { act(d); });
    });
  }
  // Puts the earlier hook back, as the installed one captures this object and must not outlive it.
  ~Answers() { SlovakMessageDialog::setBeforeExec(previous_); }

 private:
  std::vector<Act> acts_;
  std::size_t next_ = 0;
  SlovakMessageDialog::BeforeExec previous_;
};

// The key goes where the user's keystroke would: to the widget with the focus.
void press(SlovakMessageDialog& d, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // Until the window is active there may be no focus widget to type into. A failed QVERIFY returns
  // from press only, so the calling action carries on.
  QVERIFY(QTest::qWaitForWindowActive(&d));
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target && (target == &d || d.isAncestorOf(target)));
  QTest::keyClick(target, key, mods);
}

Act key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return [k, mods](SlovakMessageDialog& d) { press(d, k, mods); };
}

// Sorts by x because findChildren follows the order of the object tree, not the order on screen.
// The captions keep their "&" marks, so accelerators are compared as well.
QStringList captionsInRow(const SlovakMessageDialog& d) {
  auto buttons = d.findChildren<QPushButton*>();
  std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
  QStringList out;
  for (auto* b : buttons) out << b->text();
  return out;
}

// Renders the style's icon at the size the style uses for message boxes, as an image whose pixels
// can be compared with the label's.
QImage iconImage(QStyle::StandardPixmap which, const QWidget& w) {
  const int size = w.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &w);
  return w.style()->standardIcon(which, nullptr, &w).pixmap(size, size).toImage();
}

}  // namespace

class MessageBoxesTest : public QObject {
  Q_OBJECT
 private slots:
  void questionBoxAnswers() {
    tarabuk::QtUserMessages boxes;
    const std::string text = tarabuk::W("Chcete vytvoriť zástupcu na ploche?");
    {
      Answers answers({[](SlovakMessageDialog& d) {
        QCOMPARE(d.windowTitle(), QString("Otázka"));
        QCOMPARE(d.kind(), MessageKind::Confirmation);
        QCOMPARE(d.iconLabel()->pixmap().toImage(), iconImage(QStyle::SP_MessageBoxQuestion, d));
        QCOMPARE(d.messageLabel()->text(), QString("Chcete vytvoriť zástupcu na ploche?"));
        QCOMPARE(captionsInRow(d), QStringList({"Án&o", "&Nie"}));
        QCOMPARE(d.defaultButton(), d.button(tarabuk::mrYes));
        QCOMPARE(d.cancelButton(), d.button(tarabuk::mrNo));
        press(d, Qt::Key_Return);
      }});
      QVERIFY(boxes.question(text));
    }
    Answers answers({key(Qt::Key_Escape), [](SlovakMessageDialog& d) { d.close(); },
                     key(Qt::Key_N, Qt::AltModifier), key(Qt::Key_O, Qt::AltModifier),
                     key(Qt::Key_Enter), key(Qt::Key_N), key(Qt::Key_O), [](SlovakMessageDialog& d) {
                       press(d, Qt::Key_X);
                       QVERIFY(d.isVisible());
                       press(d, Qt::Key_Return);
                     }});
    QVERIFY2(!boxes.question(text), "Esc is No");
    QVERIFY2(!boxes.question(text), "the close button is No");
    QVERIFY2(!boxes.question(text), "Alt+N is No");
    QVERIFY2(boxes.question(text), "Alt+O is Yes");
    QVERIFY2(boxes.question(text), "Enter of the keypad is Yes");
    QVERIFY2(!boxes.question(text), "the bare n is No");
    QVERIFY2(boxes.question(text), "the bare o is Yes");
    QVERIFY2(boxes.question(text), "a letter no button has does nothing; Enter then is Yes");
  }

  void theOtherBoxes() {
    // The icon field is not compared for the Custom kind, where the icon label has to be hidden
    // instead.
    struct Case {
      std::function<void(tarabuk::QtUserMessages&, const std::string&)> show;
      QString title;
      MessageKind kind;
      QStyle::StandardPixmap icon;
    } cases[] = {
        {[](auto& b, auto& t) { b.information(t); }, "Správa", MessageKind::Information,
         QStyle::SP_MessageBoxInformation},
        {[](auto& b, auto& t) { b.error(t); }, "Chyba", MessageKind::Error, QStyle::SP_MessageBoxCritical},
        {[](auto& b, auto& t) { b.warning(t); }, "Pozor!", MessageKind::Warning, QStyle::SP_MessageBoxWarning},
        {[](auto& b, auto& t) { b.message(t); }, "Tarabuk", MessageKind::Custom, QStyle::SP_CustomBase},
    };
    tarabuk::QtUserMessages boxes;
    for (const Case& c : cases) {
      // Starts at 0 in each pass, so a result left from the previous box cannot satisfy the check
      // at the end.
      int result = 0;
      Answers answers({[&](SlovakMessageDialog& d) {
        // The result is taken from the dialog's finished signal, since the call through show hands
        // nothing back.
        connect(&d, &QDialog::finished, [&](int r) { result = r; });
        QCOMPARE(d.windowTitle(), c.title);
        QCOMPARE(d.kind(), c.kind);
        if (c.kind == MessageKind::Custom)
          QVERIFY(d.iconLabel()->isHidden());
        else
          QCOMPARE(d.iconLabel()->pixmap().toImage(), iconImage(c.icon, d));
        QCOMPARE(captionsInRow(d), QStringList({"OK"}));
        QCOMPARE(d.defaultButton(), d.button(tarabuk::mrOk));
        // A lone OK button is both default and cancel button, which is why Esc ends the box with
        // mrOk.
        QCOMPARE(d.cancelButton(), d.button(tarabuk::mrOk));
        press(d, Qt::Key_Escape);
      }});
      c.show(boxes, tarabuk::W("Súbor sa nedá otvoriť."));
      QCOMPARE(result, int(tarabuk::mrOk));
    }
  }

  void everyButtonInItsPlace() {
    Answers answers({[](SlovakMessageDialog& d) {
      QCOMPARE(captionsInRow(d),
               QStringList({"Án&o", "&Nie", "OK", "&Storno", "&Prerušiť", "&Znovu", "&Ignorovať",
                            "&Všetko", "Ni&e všem", "Áno &všetkým", "Help"}));
      // One width for all, at least 50 dialog units.
      const auto buttons = d.findChildren<QPushButton*>();
      // Average letter width over the 52 letters. A horizontal dialog unit is a quarter of it, so
      // with an average of 7 pixels the minimum below is 50 * 7 / 4 = 87.
      const int avg = d.fontMetrics().horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
      for (auto* b : buttons) {
        QCOMPARE(b->width(), buttons.front()->width());
        QVERIFY(b->width() >= 50 * avg / 4);
        QVERIFY(b->width() >= b->sizeHint().width());
      }
      // Help asks for help and leaves the dialog up.
      d.button(tarabuk::mrNone)->click();
      QVERIFY(d.isVisible());
      d.button(tarabuk::mrNoToAll)->click();
    }});
    // 0x7FF has its eleven low bits set, matching the eleven captions expected above.
    QCOMPARE(tarabuk::SlovakMessageDlg("?", "Test", MessageKind::Information, MessageButtons(0x7FF)),
             int(tarabuk::mrNoToAll));
  }

  // The button sets are kept as int so that the table needs no registered metatype; the test turns
  // them back with fromInt.
  void defaultAndCancelButtons_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("enter");  // result of Enter
    QTest::addColumn<int>("esc");    // result of Esc, 0 when Esc does nothing
    using B = MessageButton;
    QTest::newRow("OK Cancel") << int(B::Ok | B::Cancel) << int(tarabuk::mrOk) << int(tarabuk::mrCancel);
    QTest::newRow("Yes No Cancel") << int(B::Yes | B::No | B::Cancel) << int(tarabuk::mrYes) << int(tarabuk::mrCancel);
    // OK takes precedence over Yes for Enter, and without Cancel or No it also answers Esc.
    QTest::newRow("Yes OK") << int(B::Yes | B::Ok) << int(tarabuk::mrOk) << int(tarabuk::mrOk);
    QTest::newRow("Retry Cancel") << int(B::Retry | B::Cancel) << int(tarabuk::mrRetry) << int(tarabuk::mrCancel);
    // Without Cancel, No or OK there is nothing for Esc to press, and Retry is the default
    // although Abort stands before it.
    QTest::newRow("Abort Retry Ignore") << int(B::Abort | B::Retry | B::Ignore) << int(tarabuk::mrRetry) << 0;
  }
  void defaultAndCancelButtons() {
    QFETCH(int, buttons);
    QFETCH(int, enter);
    QFETCH(int, esc);
    const MessageButtons set = MessageButtons::fromInt(buttons);
    {
      Answers answers({key(Qt::Key_Return)});
      QCOMPARE(tarabuk::SlovakMessageDlg("?", "Test", MessageKind::Warning, set), enter);
    }
    {
      // When Esc does nothing the dialog is still open, so the action closes it itself. That close
      // gives mrCancel, the result expected below for esc == 0.
      Answers answers({[esc](SlovakMessageDialog& d) {
        press(d, Qt::Key_Escape);
        if (esc == 0) {
          QVERIFY2(d.isVisible(), "Esc without a cancel button does nothing");
          d.close();
        }
      }});
      QCOMPARE(tarabuk::SlovakMessageDlg("?", "Test", MessageKind::Warning, set),
               esc == 0 ? int(tarabuk::mrCancel) : esc);
    }
    // The close button gives Cancel whatever the buttons are.
    Answers answers({[](SlovakMessageDialog& d) { d.close(); }});
    QCOMPARE(tarabuk::SlovakMessageDlg("?", "Test", MessageKind::Error, set), int(tarabuk::mrCancel));
  }

  void lineBreaksAndWrapping() {
    // Line counts below come from dividing the label's minimum height by this spacing; integer
    // division drops any small remainder.
    const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
    for (const char* breaks : {"\r", "\r\n", "\n"}) {
      // Built directly and never executed, so no answers are needed; the label's text and size are
      // read straight after construction.
      SlovakMessageDialog d(QString("Prvý riadok%1Druhý riadok").arg(breaks), "Správa",
                            MessageKind::Information, MessageButton::Ok);
      QCOMPARE(d.messageLabel()->text(), QString("Prvý riadok\nDruhý riadok"));
      QCOMPARE(d.messageLabel()->minimumHeight() / lineHeight, 2);
    }
    // A long text wraps at half the screen's width.
    QString longText;
    // Sixty times 26 characters, 1560 in all, meant to exceed half the screen several times over.
    for (int i = 0; i < 60; ++i) longText += "Dlhá správa o príspevkoch ";
    SlovakMessageDialog d(longText, "Správa", MessageKind::Information, MessageButton::Ok);
    const int half = d.screen()->availableGeometry().width() / 2;
    QVERIFY(d.messageLabel()->width() <= half);
    // The lower bound shows that the width is really used: with a half of 960 pixels the label
    // must be wider than 720 and at most 960.
    QVERIFY(d.messageLabel()->width() > half * 3 / 4);
    QVERIFY(d.messageLabel()->minimumHeight() / lineHeight >= 4);
  }
};

// The test class has Q_OBJECT and is defined in a source file, so its moc output has to be
// included after it.
QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_qttest.moc"
