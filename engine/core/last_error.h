// The per-thread code of the last engine call, read by BASS_ErrorGetCode.
#pragma once

namespace engine {

void SetLastError(int code);
int LastError();

// Records `code` and returns `result`, for one-line failure returns.
template <typename T>
T Fail(int code, T result) {
    SetLastError(code);
    return result;
}

// Records success and returns `result`.
template <typename T>
T Succeed(T result) {
    SetLastError(0);
    return result;
}

}  // namespace engine
