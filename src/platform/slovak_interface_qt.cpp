#include "platform/slovak_interface_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

#include "platform/message_boxes_qt.h"

namespace tarabuk {
namespace {

// Qt asks for the captions of its standard buttons (the file dialog's
// "Cancel" among them) in a context its Slovak catalogue does not hold. The
// buttons the program's own boxes share keep the same captions there.
class StandardButtonTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !source || std::strcmp(context, "QPlatformTheme") != 0) return {};
    struct Caption {
      const char* source;
      int modalResult;  // the caption of the program's own boxes, or
      const char* text;  // this one
    };
    static const Caption captions[] = {
        {"OK", 0, "OK"},
        {"Save", 0, "Uložiť"},
        {"Save All", 0, "Uložiť všetko"},
        {"Open", 0, "Otvoriť"},
        {"&Yes", mrYes, nullptr},
        {"Yes to &All", mrYesToAll, nullptr},
        {"&No", mrNo, nullptr},
        {"N&o to All", mrNoToAll, nullptr},
        {"Abort", mrAbort, nullptr},
        {"Retry", mrRetry, nullptr},
        {"Ignore", mrIgnore, nullptr},
        {"Close", 0, "Zavrieť"},
        {"Cancel", mrCancel, nullptr},
        {"Discard", 0, "Zahodiť"},
        {"Help", 0, "Pomocník"},
        {"Apply", 0, "Použiť"},
        {"Reset", 0, "Obnoviť"},
        {"Restore Defaults", 0, "Obnoviť predvolené"},
    };
    for (const Caption& c : captions)
      if (std::strcmp(c.source, source) == 0)
        return c.text ? QString::fromUtf8(c.text) : SlovakButtonCaption(c.modalResult);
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
  QCoreApplication::installTranslator(new StandardButtonTexts(&app));
}

}  // namespace tarabuk
