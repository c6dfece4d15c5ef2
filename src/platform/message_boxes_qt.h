#pragma once
// The Slovak message dialog and the boxes built on it.
//
// SlovakMessageDlg shows a modal dialog with the icon of its kind, the message
// (CR, LF or CR LF each break the line; wrapped to at most half the screen
// width), a centred row of buttons in the fixed order Yes, No, OK, Cancel,
// Abort, Retry, Ignore, All, No to all, Yes to all, Help, each captioned in
// Slovak with its accelerator, and returns the modal result of the button that
// closed it. Enter presses the default button (OK, else Yes, else Retry), Esc
// the cancel button (Cancel, else No, else OK); the window's close button
// gives Cancel (2) whatever buttons the dialog has.
#include <QDialog>
#include <QFlags>
#include <QString>
#include <functional>
#include <string>

#include "platform/user_messages.h"

class QLabel;
class QPushButton;

namespace tarabuk {

// The value a dialog returns for the button that closed it.
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// Custom: no icon, as the plain message box shows.
enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

enum class MessageButton : unsigned {
  Yes = 1u << 0,
  No = 1u << 1,
  Ok = 1u << 2,
  Cancel = 1u << 3,
  Abort = 1u << 4,
  Retry = 1u << 5,
  Ignore = 1u << 6,
  All = 1u << 7,
  NoToAll = 1u << 8,
  YesToAll = 1u << 9,
  Help = 1u << 10,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

// The caption a push button gets for its modal result: "&Storno", "Án&o", …;
// empty for OK, Help and every other value, which keep the platform's text.
QString SlovakButtonCaption(int modalResult);

class SlovakMessageDialog : public QDialog {
  Q_OBJECT
 public:
  SlovakMessageDialog(const QString& message, const QString& title, MessageKind kind,
                      MessageButtons buttons, QWidget* parent = nullptr);

  MessageKind kind() const { return kind_; }
  QLabel* iconLabel() const { return icon_; }
  QLabel* messageLabel() const { return text_; }
  // The push button of a modal result, in the row; null when the dialog has none.
  QPushButton* button(int modalResult) const;
  QPushButton* defaultButton() const { return default_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Called with every dialog that SlovakMessageDlg builds, just before it runs
  // modally: form tests inspect it there and schedule the keys or clicks that
  // answer it. Returns the previous hook; an empty one removes it.
  using BeforeExec = std::function<void(SlovakMessageDialog&)>;
  static BeforeExec setBeforeExec(BeforeExec hook);
  static const BeforeExec& beforeExec();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 public slots:
  void reject() override;  // the window's close button: Cancel

 private:
  MessageKind kind_;
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* default_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Builds the dialog, shows it modally, returns its modal result and destroys it.
int SlovakMessageDlg(const QString& message, const QString& title, MessageKind kind,
                     MessageButtons buttons);

// The boxes of the program: question "Otázka" (Yes/No), information "Správa",
// error "Chyba", warning "Pozor!", and the plain message box with the
// application's title "Tarabuk" and OK. Texts arrive as Windows-1250.
class QtUserMessages : public UserMessages {
 public:
  bool question(const std::string& text) override;
  void information(const std::string& text) override;
  void error(const std::string& text) override;
  void warning(const std::string& text) override;
  void message(const std::string& text) override;
};

}  // namespace tarabuk
