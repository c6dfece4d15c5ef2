#include "platform/slovak_interface_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

#include "platform/message_boxes_qt.h"

namespace tarabuk {
namespace {

// Texts that Qt 6 asks for in contexts its Slovak catalogue does not hold.
// The captions of the standard buttons (the file dialog's "Cancel" among
// them): those the program's own boxes share keep the same captions here.
// The kinds of entries in the file dialog's list ("Folder"), which Qt 6
// moved out of the file dialog's context, where the catalogue has them.
class TextsTheCatalogueLacks : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !source) return {};
    struct Text {
      const char* context;
      const char* source;
      int modalResult;   // the caption of the program's own boxes, or
      const char* text;  // this one
    };
    static const Text texts[] = {
        {"QPlatformTheme", "OK", 0, "OK"},
        {"QPlatformTheme", "Save", 0, "Uložiť"},
        {"QPlatformTheme", "Save All", 0, "Uložiť všetko"},
        {"QPlatformTheme", "Open", 0, "Otvoriť"},
        {"QPlatformTheme", "&Yes", mrYes, nullptr},
        {"QPlatformTheme", "Yes to &All", mrYesToAll, nullptr},
        {"QPlatformTheme", "&No", mrNo, nullptr},
        {"QPlatformTheme", "N&o to All", mrNoToAll, nullptr},
        {"QPlatformTheme", "Abort", mrAbort, nullptr},
        {"QPlatformTheme", "Retry", mrRetry, nullptr},
        {"QPlatformTheme", "Ignore", mrIgnore, nullptr},
        {"QPlatformTheme", "Close", 0, "Zavrieť"},
        {"QPlatformTheme", "Cancel", mrCancel, nullptr},
        {"QPlatformTheme", "Discard", 0, "Zahodiť"},
        {"QPlatformTheme", "Help", 0, "Pomocník"},
        {"QPlatformTheme", "Apply", 0, "Použiť"},
        {"QPlatformTheme", "Reset", 0, "Obnoviť"},
        {"QPlatformTheme", "Restore Defaults", 0, "Obnoviť predvolené"},
        {"QAbstractFileIconProvider", "Folder", 0, "Priečinok"},
        {"QAbstractFileIconProvider", "File Folder", 0, "Priečinok"},
        {"QAbstractFileIconProvider", "Drive", 0, "Jednotka"},
        {"QAbstractFileIconProvider", "Shortcut", 0, "Odkaz"},
        {"QAbstractFileIconProvider", "Alias", 0, "Odkaz"},
        {"QAbstractFileIconProvider", "%1 File", 0, "Súbor %1"},
    };
    for (const Text& t : texts)
      if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0)
        return t.text ? QString::fromUtf8(t.text) : SlovakButtonCaption(t.modalResult);
    return {};
  }
};

}  // namespace

void UseSlovakInterface(QCoreApplication& app) {
  const QLocale slovak(QLocale::Slovak, QLocale::Slovakia);
  QLocale::setDefault(slovak);
  auto* catalogue = new QTranslator(&app);
  if (catalogue->load(slovak, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(catalogue);
  // Installed last, asked first.
  QCoreApplication::installTranslator(new TextsTheCatalogueLacks(&app));
}

}  // namespace tarabuk
