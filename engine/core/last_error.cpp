/*
 * Keeps the error code and encoder error text per thread, so one thread's calls never overwrite
 * another's.
 */
#include "core/last_error.h"

namespace engine {

namespace {
thread_local int lastError = 0;
thread_local std::string encoderErrorText;
}  // namespace

void SetLastError(int code) { lastError = code; }
int LastError() { return lastError; }

void SetEncoderErrorText(std::string text) { encoderErrorText = std::move(text); }
const char* EncoderErrorText() { return encoderErrorText.c_str(); }

}  // namespace engine
