#pragma once
// "O programe": the program's name and version, and "Zavrieť".
#include <QDialog>

class QLabel;
class QPushButton;

namespace tarabuk {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 170;

  explicit AboutBox(QWidget* parent = nullptr);

  QLabel* productName() const { return productName_; }
  QLabel* version() const { return version_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* productName_;
  QLabel* version_;
  QPushButton* close_;
};

}  // namespace tarabuk
