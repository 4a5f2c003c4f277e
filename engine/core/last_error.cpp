#include "core/last_error.h"

namespace engine {

namespace {
thread_local int lastError = 0;
}

void SetLastError(int code) { lastError = code; }
int LastError() { return lastError; }

}  // namespace engine
