// Windows' error numbers as the kinds of failure the logic tells apart:
// mapped here once, the number kept beside them for messages.
#pragma once

#include <windows.h>

#include "base/status.h"

namespace pagelark::win32 {

inline ErrorKind KindOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::kNotFound;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kAccessDenied;
    case ERROR_BADDB:
    case ERROR_INVALID_DATA:
      return ErrorKind::kDamaged;
    // The system had no room for it just now (memory, commit, kernel
    // resources, a job's or a quota's limit on processes, threads).
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_MAX_THRDS_REACHED:
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTryLater;
    default:
      return ErrorKind::kOther;
  }
}

}  // namespace pagelark::win32
