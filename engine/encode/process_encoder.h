// Feeds a channel's blocks to an external encoder (lame, oggenc) as a WAV
// stream on its standard input.
//
// The arguments are started directly with posix_spawnp: no shell, so no file name can inject a command. The program
// is looked up in PATH unless the first argument has a '/'. Its standard
// output goes to /dev/null; its error output is collected (the last 64 KiB)
// by a thread of its own, so a chatty encoder cannot block on a full pipe,
// and is handed back through ErrorText, never printed.
//
// SIGPIPE: a write to an encoder that has quit fails with EPIPE instead of
// killing the program. The signal is blocked in the writing thread for the
// write and consumed if it was raised; the process's signal handling is not
// changed. The encoder itself starts with SIGPIPE at its default.
//
// The encoder writes its output file itself. When the caller names that file
// (outputPath), the encoder writes a file with no name beside it instead
// (util/replacing_file.h), handed to it as descriptor 3: the argument equal
// to outputPath becomes /dev/fd/3 in the encoder's argument vector only (the
// command line the caller shows is its own). The file is seekable, so lame
// completes its Xing/Info tag at the start as with a named file. Finish
// gives it outputPath's name only when the encoder ended successfully and
// left a file that starts as its format does; otherwise it goes with no
// trace. So a half-written, empty or failed output never appears under the
// final name, an existing file there survives, and a program killed
// mid-song leaves nothing.
//
// An encoder that hangs must not hang the program: writes never wait more
// than a moment (what the encoder has not taken yet is kept and sent with the
// next block), and an encoder that takes nothing for the patience period, or
// does not end that long after its input ended, is terminated, killed if it
// must be, and reaped; the output is then dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encode/channel_encoder.h"
#include "util/replacing_file.h"

namespace engine {

class ProcessEncoder final : public ChannelEncoder {
public:
    // Starts the encoder and sends it the WAV header. Returns 0, or
    // BASS_ERROR_ENCODER when the arguments name no program or it cannot
    // be started (with the reason in `errorText`). An encoder that
    // quits at once is noticed at a later Write or at Finish.
    // BASS_ERROR_ILLPARAM when outputPath is given but no argument equals
    // it; BASS_ERROR_CREATE when no file can be made beside it.
    static int Start(std::vector<std::string> arguments, const std::string& outputPath, uint32_t rate,
                     uint32_t channels, std::unique_ptr<ProcessEncoder>& encoder, std::string& errorText);
    // Abandons the encoder if Finish was not called.
    ~ProcessEncoder() override;

    int Write(const void* data, uint32_t bytes) override;
    // Sends what is left, closes the encoder's input and waits for it to end:
    // for the patience period after a whole stream, for a moment after a cut
    // one. Fails with BASS_ERROR_ENCODER when it stopped taking input, did
    // not end in time, ended with a status other than 0, or wrote nothing
    // usable.
    int Finish(bool wholeStream = true) override;
    void Abandon() override;
    bool Active() const override { return !finished_ && failure_ == 0; }
    std::string ErrorText() const override;

    // How long an encoder may take no input, or take to end; 30 s unless a
    // test shortens it.
    static void SetPatience(std::chrono::milliseconds patience);

private:
    using Clock = std::chrono::steady_clock;

    ProcessEncoder(std::string program, pid_t pid, int input, int errors);
    // Sends pending input until none is left or `until` has come. False when
    // the encoder quit or failed.
    bool Drain(Clock::time_point until);
    // Waits up to `limit` for the process to end, without reaping it; false
    // if it did not end.
    bool Exited(Clock::duration limit);
    // Reaps the ended process (waiting for it); its wait status.
    int Reap();
    void Fail(int code, std::string reason);
    // Ends the encoder when input is waiting and it took none for `patience`.
    void EndIfStalled(Clock::duration patience);
    void CloseInput();
    // Terminates the process, kills it if it does not end at once, reaps it.
    void Stop();
    void CollectErrorOutput();

    std::unique_ptr<ReplacingFile> output_;  // the named output, when there is one
    std::string outputPath_;                  // its path as the caller gave it
    std::string program_;
    pid_t pid_;
    int input_;   // write end of the encoder's standard input
    int errors_;  // read end of its error output, read by errorReader_
    std::thread errorReader_;
    int failure_ = 0;
    bool finished_ = false;
    bool reaped_ = false;
    int reapedStatus_ = 0;
    bool ended_ = false;  // we asked it to end
    std::string reason_;  // why it failed, in words
    std::string pending_;  // input the encoder has not taken yet
    Clock::time_point lastTaken_;  // when the encoder last took input

    mutable std::mutex errorOutputMutex_;
    std::string errorOutput_;
};

}  // namespace engine
