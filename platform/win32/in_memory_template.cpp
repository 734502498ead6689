#include "platform/win32/in_memory_template.h"

#include <string>

#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

constexpr std::uint16_t kNormalWeight = 400;
constexpr std::uint8_t kDefaultCharset = 1;

class Writer {
 public:
  void Word(std::uint16_t value) { words_.push_back(value); }
  void Dword(std::uint32_t value) {
    // Low half first, as Windows lays out a DWORD in memory: 0x00010002 goes out as 0x0002,
    // 0x0001.
    Word(static_cast<std::uint16_t>(value & 0xFFFF));
    Word(static_cast<std::uint16_t>(value >> 16));
  }
  // A negative coordinate keeps its two's complement form: -1 becomes 0xFFFF.
  void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
  void Text(const std::string& utf8) {
    for (wchar_t c : Utf8ToWide(utf8)) Word(static_cast<std::uint16_t>(c));
    Word(0);
  }
  // Items start on a DWORD boundary; the template starts on one.
  void AlignDword() {
    // Two words make a DWORD, so an odd count gets one zero: 33 words become 34.
    if (words_.size() % 2 != 0) Word(0);
  }
  std::vector<std::uint16_t> Take() { return std::move(words_); }

 private:
  std::vector<std::uint16_t> words_;
};

std::uint16_t ClassAtom(ControlClass control_class) {
  switch (control_class) {
    case ControlClass::kButton:
      return kButtonAtom;
    case ControlClass::kEdit:
      return kEditAtom;
    case ControlClass::kComboBox:
      return kComboBoxAtom;
    case ControlClass::kStatic:
    case ControlClass::kProgressBar:
      break;
  }
  return kStaticAtom;
}

}  // namespace

std::vector<std::uint16_t> BuildTemplateBytes(const DialogTemplate& t) {
  const bool has_font = !t.font_face.empty();
  Writer out;
  out.Word(1);       // dlgVer
  out.Word(0xFFFF);  // signature of the extended form
  out.Dword(0);      // help id
  out.Dword(t.ex_style);
  out.Dword(t.style | (has_font ? style::kSetFont : 0));
  out.Word(static_cast<std::uint16_t>(t.controls.size()));
  out.Short(t.x);
  out.Short(t.y);
  out.Short(t.width);
  out.Short(t.height);
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(t.caption);
  if (has_font) {
    out.Word(static_cast<std::uint16_t>(t.font_points));
    out.Word(kNormalWeight);
    out.Word(static_cast<std::uint16_t>(kDefaultCharset << 8));  // not italic, then the charset
    out.Text(t.font_face);
  }
  for (const ControlTemplate& control : t.controls) {
    out.AlignDword();
    out.Dword(0);  // help id
    out.Dword(control.ex_style);
    out.Dword(control.style);
    out.Short(control.x);
    out.Short(control.y);
    out.Short(control.width);
    out.Short(control.height);
    out.Dword(static_cast<std::uint32_t>(control.id));
    if (control.control_class == ControlClass::kProgressBar) {
      // A common control has no atom: its class goes by name.
      out.Text(kProgressClassName);
    } else {
      out.Word(0xFFFF);
      out.Word(ClassAtom(control.control_class));
    }
    out.Text(control.text);
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace pagelark::win32
