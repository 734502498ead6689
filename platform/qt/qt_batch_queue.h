// Qt's event queue as the pump sees it. Close and quit requests that arrive
// while it exists are taken aside and delivered when it is destroyed, so
// they wait until the batch ends; everything else is dispatched.
#pragma once

#include <memory>

#include "platform/message_queue.h"

namespace pagelark {

std::unique_ptr<MessageQueue> CreateQtBatchQueue();

}  // namespace pagelark
