/*
 * Counts joins against leaves; a surplus leave is ignored, so the count never goes negative.
 */
#include "platform/ComRuntime.h"

namespace platform {
namespace {
int joinCount = 0;
}

bool CoInitialize() {
  ++joinCount;
  return true;
}

void CoUninitialize() {
  if (joinCount > 0) --joinCount;
}

bool IsComJoined() {
  return joinCount > 0;
}

}  // namespace platform
