// Qt's event queue while a batch runs. Close and quit requests that arrive
// while the pump exists are taken aside and delivered when it is destroyed,
// so they wait until the batch ends; everything else is dispatched.
#pragma once

#include <functional>
#include <memory>

#include "platform/window_system.h"

namespace pagelark {

// Once display_lost says so, the pump dispatches nothing: Qt would end the
// program on a broken display connection.
std::unique_ptr<BatchPump> CreateQtBatchPump(std::function<bool()> display_lost);

}  // namespace pagelark
