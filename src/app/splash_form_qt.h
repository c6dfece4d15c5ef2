#pragma once
// The splash form: shown while the program opens its tables, hidden by its own
// one-second timer once the program is idle, and shown again later as a busy
// notice with another text.
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace tarabuk {

class SplashForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 389;
  static constexpr int kHeight = 145;
  static constexpr int kHideAfterMs = 1000;

  // The timer starts here; it fires only when the event loop runs, so the form
  // stays up through work that does not return to the loop.
  explicit SplashForm(QWidget* parent = nullptr);

  QLabel* label() const { return label_; }
  QTimer* timer() const { return timer_; }

  // Shows the form with `text` in its label, in front and painted at once; the
  // timer hides it again a second after it is started anew.
  void showNotice(const QString& text);
  // In front and painted at once, without returning to the event loop.
  void bringToFront();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* label_;
  QTimer* timer_;
  bool waitCursor_ = false;
};

}  // namespace tarabuk
