// The program's dialog templates. Sizes and positions are dialog units of
// each template's font; styles are Windows' own bits.
#include "platform/dialog_template.h"

namespace pagelark {

namespace {

using namespace style;

constexpr const char* kTemplateFont = "ＭＳ Ｐゴシック";

// 130: the notice shown while a batch runs.
const DialogTemplate kProgressTemplate = {
    130,
    kChild | kModalFrame | kSetFont,
    0,
    0, 0, 115, 36,
    "",
    16,
    kTemplateFont,
    {
        {1, ControlClass::kButton, kChild | kTabStop | kPushButton, 0, 0, 0, 15, 14, "OK", {}},
        {2, ControlClass::kButton, kChild | kTabStop | kPushButton, 0, 100, 0, 15, 14, "ｷｬﾝｾﾙ", {}},
        {-1, ControlClass::kStatic, kChild | kVisible | kGroup | kStaticCenter, 0, 20, 20, 75, 8,
         "現在変換作業中です...", {}},
        {-1, ControlClass::kStatic, kChild | kVisible | kGroup | kStaticCenter, 0, 35, 5, 45, 8,
         "Pagelark", {}},
    },
};

// 131: the report shown after a batch that printed something.
const DialogTemplate kReportTemplate = {
    131,
    kPopup | kCaption | kSysMenu | kModalFrame | kSetFont,
    0,
    0, 0, 311, 229,
    "Pagelark - 変換中にエラーが発生しました",
    9,
    kTemplateFont,
    {
        {1, ControlClass::kButton, kChild | kVisible | kTabStop | kDefPushButton, 0, 255, 210, 50,
         14, "OK", {}},
        {2, ControlClass::kButton, kChild | kTabStop | kPushButton, 0, 200, 210, 50, 14, "ｷｬﾝｾﾙ", {}},
        {1007, ControlClass::kEdit,
         kChild | kVisible | kVScroll | kHScroll | kTabStop | kEditMultiLine | kEditAutoVScroll |
             kEditAutoHScroll | kEditReadOnly | kEditWantReturn,
         kExStaticEdge, 5, 5, 300, 200, "", {}},
    },
};

const DialogTemplate* const kTemplates[] = {&kProgressTemplate, &kReportTemplate};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* dialog_template : kTemplates) {
    if (dialog_template->id == id) return dialog_template;
  }
  return nullptr;
}

}  // namespace pagelark
