// A dialog template made a Win32 dialog from its in-memory form: modal with
// DialogBoxIndirectParam, modeless with CreateDialogIndirectParam.
#pragma once

#include <memory>

#include "platform/dialog_host.h"
#include "platform/dialog_template.h"

namespace pagelark::win32 {

std::unique_ptr<DialogHost> CreateWin32DialogHost(const DialogTemplate& dialog_template,
                                                  DialogEvents& events);

}  // namespace pagelark::win32
