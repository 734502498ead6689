// Between the program's 8-bit texts and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/system_text.h"

namespace pagelark {

inline QString FromUtf8(std::string_view utf8) {
  // The size is passed along because a string_view need not end in a null.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString FromSystem(std::string_view text) { return FromUtf8(SystemToUtf8(text)); }
inline std::string ToSystem(const QString& text) {
  // Kept in a local so the view below takes pointer and size from one live buffer.
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToSystem(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace pagelark
