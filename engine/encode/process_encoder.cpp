#include "encode/process_encoder.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/audio_engine.h"
#include "encode/command_line.h"
#include "encode/wav_header.h"

extern char** environ;

namespace engine {

namespace {

// Enough for any encoder's complaint; a chatty one keeps only its last words.
constexpr size_t kErrorOutputLimit = 64 * 1024;
// Lets rendering run ahead of the encoder by about 6 s of 44.1 kHz stereo
// instead of the default 64 KiB, so the two overlap. Linux's default
// pipe-max-size; a smaller limit simply leaves the default.
constexpr int kInputPipeBytes = 1 << 20;

// Writes everything, or returns the errno that stopped it. A broken pipe
// comes back as EPIPE without the SIGPIPE that would end the program.
int WriteAll(int fd, const uint8_t* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

    int error = 0;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        data += n;
        size -= size_t(n);
    }
    if (error == EPIPE && !pendingBefore) {
        // Take the signal our write raised, so that unblocking does not deliver it.
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return error;
}

void CloseBoth(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

int ProcessEncoder::Start(const std::string& commandLine, const std::string& outputPath, uint32_t rate,
                          uint32_t channels, std::unique_ptr<ProcessEncoder>& encoder, std::string& errorText) {
    auto arguments = SplitCommandLine(commandLine);
    if (!arguments) {
        errorText = "the encoder's command line has a double quote that is not closed: " + commandLine;
        return BASS_ERROR_ENCODER;
    }
    if (arguments->empty() || arguments->front().empty()) {
        errorText = "the encoder's command line names no program";
        return BASS_ERROR_ENCODER;
    }
    std::unique_ptr<ReplacingFile> output;
    if (!outputPath.empty()) {
        auto named = std::find(arguments->begin(), arguments->end(), outputPath);
        if (named == arguments->end()) {
            errorText = "the encoder's command line does not name the output file " + outputPath;
            return BASS_ERROR_ILLPARAM;
        }
        if (const std::string refusal = DestinationRefusal(outputPath); !refusal.empty()) {
            errorText = "cannot write " + outputPath + ": " + refusal;
            return BASS_ERROR_CREATE;
        }
        output = std::make_unique<ReplacingFile>(outputPath);
        if (!output->Reserve()) {
            errorText = "cannot create a file beside " + outputPath;
            return BASS_ERROR_CREATE;
        }
        *named = output->TemporaryPath();
    }
    std::vector<char*> argv;
    for (std::string& a : *arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec, so that no other child started meanwhile inherits them;
    // an inherited input would keep the encoder from ever seeing its end.
    int input[2];
    int errors[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        errorText = std::string("cannot make a pipe: ") + std::strerror(errno);
        return BASS_ERROR_ENCODER;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        errorText = std::string("cannot make a pipe: ") + std::strerror(errno);
        CloseBoth(input);
        return BASS_ERROR_ENCODER;
    }
    fcntl(input[1], F_SETPIPE_SZ, kInputPipeBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(errors[1]);
    if (spawnError != 0) {
        close(input[1]);
        close(errors[0]);
        errorText = "cannot run " + arguments->front() + ": " + std::strerror(spawnError);
        return BASS_ERROR_ENCODER;
    }

    encoder.reset(new ProcessEncoder(arguments->front(), pid, input[1], errors[0]));
    encoder->output_ = std::move(output);
    const auto header = StreamWavHeader(rate, channels);
    encoder->Write(header.data(), uint32_t(header.size()));
    return BASS_OK;
}

ProcessEncoder::ProcessEncoder(std::string program, pid_t pid, int input, int errors)
    : program_(std::move(program)), pid_(pid), input_(input), errors_(errors) {
    errorReader_ = std::thread([this] { CollectErrorOutput(); });
}

ProcessEncoder::~ProcessEncoder() {
    if (!finished_) Finish();
}

void ProcessEncoder::CollectErrorOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(errors_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(errorOutputMutex_);
        errorOutput_.append(buffer, size_t(n));
        if (errorOutput_.size() > kErrorOutputLimit)
            errorOutput_.erase(0, errorOutput_.size() - kErrorOutputLimit);
    }
}

int ProcessEncoder::Write(const void* data, uint32_t bytes) {
    if (!Active()) return failure_ ? failure_ : BASS_ERROR_NOTAVAIL;
    const int error = WriteAll(input_, static_cast<const uint8_t*>(data), bytes);
    if (error == EPIPE) {
        failure_ = BASS_ERROR_ENCODER;
        reason_ = program_ + " stopped reading its input";
    } else if (error != 0) {
        failure_ = BASS_ERROR_WRITE;
        reason_ = "cannot write to " + program_ + ": " + std::strerror(error);
    }
    return failure_;
}

int ProcessEncoder::Finish() {
    if (finished_) return failure_;
    finished_ = true;
    // End of input: the encoder completes its file and quits.
    close(input_);
    errorReader_.join();  // the error output ends when the encoder does
    close(errors_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}

    std::string ending;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ending = program_ + " ended with exit status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        ending = program_ + " was ended by signal " + std::to_string(WTERMSIG(status));
    if (!ending.empty()) {
        failure_ = BASS_ERROR_ENCODER;
        reason_ = reason_.empty() ? ending : reason_ + "; " + ending;
    }
    if (output_ && failure_ == 0 && !output_->Commit()) {
        failure_ = BASS_ERROR_CREATE;
        reason_ = "cannot move the encoded file over its destination";
    }
    output_.reset();  // a failed output is removed
    return failure_;
}

std::string ProcessEncoder::ErrorText() const {
    if (reason_.empty()) return {};
    std::lock_guard lock(errorOutputMutex_);
    return errorOutput_.empty() ? reason_ : reason_ + ":\n" + errorOutput_;
}

}  // namespace engine
