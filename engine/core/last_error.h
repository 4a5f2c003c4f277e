// The engine's error state, one per thread: the code of the last call (read
// by BASS_ErrorGetCode) and what the last failed encoder reported (read by
// BASS_Encode_GetErrorText).
#pragma once

#include <string>

namespace engine {

void SetLastError(int code);
int LastError();

// Empty when no encoder failed on this thread.
void SetEncoderErrorText(std::string text);
const char* EncoderErrorText();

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
