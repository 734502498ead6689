// Qt's event queue while a batch runs. Close and quit requests that arrive
// while the pump exists are taken aside and delivered when it is destroyed,
// so they wait until the batch ends; everything else is dispatched.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace pagelark {

std::unique_ptr<BatchPump> CreateQtBatchPump();

}  // namespace pagelark
