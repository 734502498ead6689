// Qt's own texts (the standard buttons, the folder browser, the text
// fields' context menus) in the language of a locale, from the translations
// installed with Qt (Debian's qt6-translations-l10n). The program's own
// texts are Japanese whatever the locale and are not translated.
#pragma once

#include <QLocale>
#include <memory>

class QTranslator;

namespace pagelark {

// Installed in the running application for as long as it lives.
class QtTranslations {
 public:
  explicit QtTranslations(const QLocale& locale);
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // False when the locale's language has no translation installed (English
  // needs none).
  bool loaded() const { return translator_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace pagelark
