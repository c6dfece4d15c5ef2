#include "dialogs/choose_folder_dialog_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "discussions/folder_choice.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

ChooseFolderDialog::ChooseFolderDialog(QWidget* parent)
    // Only the title and the close button: a window manager would otherwise
    // offer to maximise a dialog of fixed size.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("chooseFolderDialog"));
  setWindowTitle(QStringLiteral("Priečinky s diskusiami"));
  setFixedSize(kWidth, kHeight);

  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("prompt"));
  prompt_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

  folderList_ = new QComboBox(this);
  folderList_->setObjectName(QStringLiteral("folderList"));
  folderList_->setEditable(false);
  folderList_->setMaxVisibleItems(16);

  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setDefault(true);
  ok_->setFixedWidth(75);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(8);
  layout->addWidget(prompt_);
  layout->addWidget(folderList_);
  layout->addStretch(1);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);

  setMode(Mode::Move);
}

void ChooseFolderDialog::setMode(Mode mode) {
  mode_ = mode;
  prompt_->setText(mode == Mode::Move ? QStringLiteral("Presunúť diskusiu do priečinka s diskusiami:")
                                      : QStringLiteral("Vytvoriť z príspevku diskusiu v priečinku:"));
}

bool ChooseFolderDialog::choose(const FolderTree& folders, const std::optional<std::string>& currentFolder,
                                int folderWidth) {
  const std::vector<std::string> choices = FolderChoices(folders);
  folderList_->clear();
  for (const std::string& name : choices) folderList_->addItem(toQString(name));
  folderList_->setCurrentIndex(PreselectedFolder(choices, currentFolder, folderWidth));
  // The fixed-size dialog keeps the list narrow; its drop-down shows long
  // names whole.
  QAbstractItemView* view = folderList_->view();
  view->setMinimumWidth(view->sizeHintForColumn(0) + 24);
  folderList_->setFocus();
  return exec() == QDialog::Accepted;
}

std::string ChooseFolderDialog::chosenFolder() const {
  return folderList_->currentIndex() < 0 ? std::string() : fromQString(folderList_->currentText());
}

}  // namespace tarabuk
