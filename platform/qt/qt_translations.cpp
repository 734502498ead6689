#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pagelark {

QtTranslations::QtTranslations(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  // qtbase holds the texts of the widgets and dialogs the program uses.
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get())) {
    translator_ = std::move(translator);
  }
}

QtTranslations::~QtTranslations() {
  if (translator_ != nullptr) QCoreApplication::removeTranslator(translator_.get());
}

}  // namespace pagelark
