// The program's dialog templates, its resources: the settings dialog (102),
// the progress notice (130) and the report dialog (131).
#pragma once

#include "platform/dialog_template.h"

namespace pagelark {

const DialogTemplate& SettingsTemplate();
const DialogTemplate& ProgressTemplate();
const DialogTemplate& ReportTemplate();

}  // namespace pagelark
