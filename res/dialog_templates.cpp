// The program's dialog templates. Sizes and positions are dialog units of
// each template's font; styles are Windows' own bits.
#include "platform/dialog_template.h"

namespace pagelark {

namespace {

using namespace style;

// The face's Japanese name, full-width letters included, to be kept exactly since fonts are looked
// up by name. All three templates use it, and dialog units follow the font: a horizontal unit is a
// quarter of its average character width, a vertical one an eighth of its height. Changing the
// face or a template's point size therefore rescales the whole dialog, which is why the notice at
// size 16 is larger than its 115 by 36 units suggest.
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

// 102: the settings dialog.
constexpr std::uint32_t kFramedLabel =
    kChild | kVisible | kGroup | kStaticCenter | kStaticCenterImage | kStaticSunken;

// The order of the controls is the tab order. kGroup on 1004 opens the radio group and kGroup on
// 1002 ends it, so a control put between them would join the group. The formats' order matters
// too: the stored code is the list index plus 1, so PNG at index 2 is stored as 3. The combo box's
// height of 55 includes its opened list. Without kSysMenu the title bar has no close button. Ids
// are unique within one template only: 1007 is a web button here and the text field in the report.
const DialogTemplate kSettingsTemplate = {
    102,
    kPopup | kVisible | kCaption,
    kExAppWindow,
    0, 0, 207, 127,
    "Pagelark の設定",
    9,
    kTemplateFont,
    {
        {-1, ControlClass::kStatic, kFramedLabel, 0, 5, 5, 40, 14, "出力解像度", {}},
        {1000, ControlClass::kEdit, kChild | kVisible | kBorder | kTabStop | kEditRight | kEditAutoHScroll,
         0, 50, 5, 40, 14, "", {}},
        {-1, ControlClass::kStatic, kChild | kVisible | kGroup | kStaticLeft, 0, 91, 9, 10, 8, "dpi", {}},
        {-1, ControlClass::kStatic, kFramedLabel, 0, 105, 5, 40, 14, "出力形式", {}},
        {1001, ControlClass::kComboBox, kChild | kVisible | kVScroll | kTabStop | kComboDropDownList,
         0, 150, 5, 50, 55, "", {"BMP", "JPEG", "PNG", "TIFF"}},
        {-1, ControlClass::kStatic, kFramedLabel, 0, 5, 25, 40, 35, "出力先", {}},
        {1004, ControlClass::kButton, kChild | kVisible | kGroup | kAutoRadioButton, 0, 50, 25, 150,
         14, "元ファイルと同じフォルダに出力する", {}},
        {1005, ControlClass::kButton, kChild | kVisible | kAutoRadioButton, 0, 50, 45, 9, 14, "", {}},
        {1002, ControlClass::kEdit, kChild | kVisible | kBorder | kTabStop | kGroup | kEditAutoHScroll,
         0, 60, 45, 130, 14, "", {}},
        {1006, ControlClass::kButton, kChild | kVisible | kTabStop | kPushButton, 0, 190, 45, 10, 14,
         "...", {}},
        {1, ControlClass::kButton, kChild | kVisible | kTabStop | kDefPushButton, 0, 95, 65, 50, 14,
         "OK", {}},
        {2, ControlClass::kButton, kChild | kVisible | kTabStop | kPushButton, 0, 150, 65, 50, 14,
         "キャンセル", {}},
        {-1, ControlClass::kStatic, kChild | kVisible | kStaticBlackFrame, 0, 5, 84, 195, 1, "", {}},
        {1003, ControlClass::kButton, kChild | kVisible | kTabStop | kPushButton, 0, 5, 90, 195, 14,
         "GPL Ghostscript の Web ページを開きます", {}},
        {1007, ControlClass::kButton, kChild | kVisible | kTabStop | kPushButton, 0, 5, 110, 195, 14,
         "Morvantis の Web ページを開きます", {}},
        {-1, ControlClass::kStatic, kChild | kVisible | kBorder | kGroup, 0, 5, 85, 195, 0, "", {}},
    },
};

// A template can be found only if it is listed here; defining it above is not enough.
const DialogTemplate* const kTemplates[] = {&kSettingsTemplate, &kProgressTemplate,
                                            &kReportTemplate};

}  // namespace

// Searches by the template's own id, not by its place in the list, and gives nullptr for an
// unknown one. The templates live as long as the program, so the caller frees nothing.
const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* dialog_template : kTemplates) {
    if (dialog_template->id == id) return dialog_template;
  }
  return nullptr;
}

}  // namespace pagelark
