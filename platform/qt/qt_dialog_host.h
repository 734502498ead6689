// A dialog template laid out as Qt widgets.
#pragma once

#include <memory>

#include "platform/dialog_host.h"
#include "platform/dialog_template.h"

namespace pagelark {

std::unique_ptr<DialogHost> CreateQtDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events);

}  // namespace pagelark
