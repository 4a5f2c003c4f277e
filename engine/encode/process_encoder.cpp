#include "encode/process_encoder.h"

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/engine_state.h"
#include "engine/audio_engine.h"
#include "encode/encoded_output_check.h"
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
// The longest a write waits for the encoder to take input: the caller serves
// its window between blocks, so a Cancel is never far away.
constexpr auto kWriteWait = std::chrono::milliseconds(100);
// What an encoder cut short gets to complete its output.
constexpr auto kCutGrace = std::chrono::seconds(2);
// Between asking the process to end and killing it.
constexpr auto kTerminateGrace = std::chrono::milliseconds(500);
// The encoder's output file: this descriptor in the encoder, and the
// argument that names it there in place of the destination's path.
constexpr int kOutputDescriptor = 3;
constexpr char kOutputArgument[] = "/dev/fd/3";
std::atomic<int64_t> patienceMs{30000};

std::chrono::milliseconds Patience() { return std::chrono::milliseconds(patienceMs.load()); }

// Writes what the pipe takes now: the byte count, or -errno. A broken pipe
// comes back as EPIPE without the SIGPIPE that would end the program.
ssize_t WriteSome(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t n = write(fd, data, size);
    const int error = n < 0 ? errno : 0;
    if (error == EPIPE && !pendingBefore) {
        // Take the signal our write raised, so that unblocking does not deliver it.
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return n < 0 ? -error : n;
}

void CloseBoth(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

std::string Seconds(std::chrono::steady_clock::duration duration) {
    return std::to_string((std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() + 999) / 1000) +
           " s";
}

}  // namespace

void ProcessEncoder::SetPatience(std::chrono::milliseconds patience) { patienceMs = patience.count(); }

int ProcessEncoder::Start(std::vector<std::string> arguments, const std::string& outputPath, uint32_t rate,
                          uint32_t channels, std::unique_ptr<ProcessEncoder>& encoder, std::string& errorText) {
    if (arguments.empty() || arguments.front().empty()) {
        errorText = "the encoder's command line names no program";
        return BASS_ERROR_ENCODER;
    }
    std::unique_ptr<ReplacingFile> output;
    if (!outputPath.empty()) {
        auto named = std::find(arguments.begin(), arguments.end(), outputPath);
        if (named == arguments.end()) {
            errorText = "the encoder's command line does not name the output file " + outputPath;
            return BASS_ERROR_ILLPARAM;
        }
        if (const std::string refusal = DestinationRefusal(outputPath); !refusal.empty()) {
            errorText = "cannot write " + outputPath + ": " + refusal;
            return BASS_ERROR_CREATE;
        }
        output = std::make_unique<ReplacingFile>(outputPath);
        if (!output->Open()) {
            errorText = "cannot create a file beside " + outputPath + ": " + std::strerror(errno);
            return BASS_ERROR_CREATE;
        }
        *named = kOutputArgument;
    }
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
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
    // Writes never block: a hung encoder must not hang the writer.
    fcntl(input[1], F_SETFL, fcntl(input[1], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    // The output file, at the number its argument names. Handed over from a
    // copy above the numbers set before, so that no step undoes another.
    int handedOutput = -1;
    if (output) {
        handedOutput = fcntl(output->Descriptor(), F_DUPFD_CLOEXEC, kOutputDescriptor + 1);
        if (handedOutput < 0) {
            errorText = std::string("cannot hand the output file on: ") + std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            CloseBoth(input);
            CloseBoth(errors);
            return BASS_ERROR_ENCODER;
        }
        posix_spawn_file_actions_adddup2(&actions, handedOutput, kOutputDescriptor);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    // A process group of its own: ending the encoder ends whatever it started
    // too (a wrapper script's children would keep its error output open), and
    // a Ctrl-C at the terminal reaches the program, which ends the encoder.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    // The tag texts among the arguments are UTF-8: lame and oggenc read
    // arguments in the locale's character set.
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) environment.push_back(*e);
    char utf8Locale[] = "LC_ALL=C.UTF-8";
    environment.push_back(utf8Locale);
    environment.push_back(nullptr);
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(errors[1]);
    if (handedOutput >= 0) close(handedOutput);
    if (spawnError != 0) {
        close(input[1]);
        close(errors[0]);
        errorText = "cannot run " + arguments.front() + ": " + std::strerror(spawnError);
        return BASS_ERROR_ENCODER;
    }

    encoder.reset(new ProcessEncoder(arguments.front(), pid, input[1], errors[0]));
    encoder->output_ = std::move(output);
    encoder->outputPath_ = outputPath;
    const auto header = StreamWavHeader(rate, channels);
    encoder->Write(header.data(), uint32_t(header.size()));
    return BASS_OK;
}

ProcessEncoder::ProcessEncoder(std::string program, pid_t pid, int input, int errors)
    : program_(std::move(program)), pid_(pid), input_(input), errors_(errors), lastTaken_(Clock::now()) {
    errorReader_ = std::thread([this] { CollectErrorOutput(); });
    ++State().externalEncoders;
}

ProcessEncoder::~ProcessEncoder() {
    Abandon();
    --State().externalEncoders;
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

void ProcessEncoder::Fail(int code, std::string reason) {
    if (failure_) return;
    failure_ = code;
    reason_ = std::move(reason);
}

bool ProcessEncoder::Drain(Clock::time_point until) {
    size_t sent = 0;
    while (sent < pending_.size()) {
        const ssize_t n = WriteSome(input_, pending_.data() + sent, pending_.size() - sent);
        if (n > 0) {
            sent += size_t(n);
            lastTaken_ = Clock::now();
            continue;
        }
        if (n == -EINTR) continue;
        if (n == -EPIPE) {
            Fail(BASS_ERROR_ENCODER, program_ + " stopped reading its input");
            break;
        }
        if (n != -EAGAIN) {
            Fail(BASS_ERROR_WRITE, "cannot write to " + program_ + ": " + std::strerror(int(-n)));
            break;
        }
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        pollfd ready{input_, POLLOUT, 0};
        poll(&ready, 1, int(std::clamp<int64_t>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), 1, 50)));
    }
    pending_.erase(0, sent);
    return failure_ == 0;
}

void ProcessEncoder::EndIfStalled(Clock::duration patience) {
    if (failure_ || pending_.empty() || Clock::now() - lastTaken_ < patience) return;
    Stop();
    Fail(BASS_ERROR_ENCODER,
         "the encoder stopped responding: " + program_ + " took no input for " + Seconds(patience));
}

int ProcessEncoder::Write(const void* data, uint32_t bytes) {
    if (!Active()) return failure_ ? failure_ : BASS_ERROR_NOTAVAIL;
    pending_.append(static_cast<const char*>(data), bytes);
    Drain(Clock::now() + kWriteWait);
    EndIfStalled(Patience());
    return failure_;
}

void ProcessEncoder::CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

bool ProcessEncoder::Exited(Clock::duration limit) {
    if (reaped_) return true;
    const auto until = Clock::now() + limit;
    for (;;) {
        // WNOWAIT: an ended process stays a zombie, so its process group's
        // number cannot go to another process before Reap.
        siginfo_t info{};
        const int result = waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((result == 0 && info.si_pid == pid_) || (result < 0 && errno != EINTR)) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ProcessEncoder::Reap() {
    if (reaped_) return reapedStatus_;
    while (waitpid(pid_, &reapedStatus_, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
    return reapedStatus_;
}

void ProcessEncoder::Stop() {
    CloseInput();
    if (reaped_) return;
    if (!Exited(Clock::duration::zero())) {
        ended_ = true;
        kill(-pid_, SIGTERM);
        Exited(kTerminateGrace);
    }
    kill(-pid_, SIGKILL);  // whatever of its group is left
    Reap();
}

int ProcessEncoder::Finish(bool wholeStream) {
    if (finished_) return failure_;
    finished_ = true;
    const auto patience = wholeStream ? Clock::duration(Patience()) : Clock::duration(kCutGrace);
    // What the encoder has not taken yet, then the end of its input: it
    // completes its file and quits.
    while (failure_ == 0 && !pending_.empty()) {
        Drain(lastTaken_ + patience);
        EndIfStalled(patience);
    }
    CloseInput();
    // One that already failed has usually quit; its exit status tells more.
    const bool exited = Exited(failure_ ? Clock::duration(kTerminateGrace) : patience);
    if (!exited && failure_ == 0) {
        Fail(BASS_ERROR_ENCODER, "the encoder stopped responding: " + program_ + " did not end within " +
                                     Seconds(patience) + " of its input's end");
    }
    if (failure_) Stop();
    const int status = Reap();
    errorReader_.join();  // the error output ends with the encoder
    close(errors_);

    std::string ending;
    // How it ended says nothing more when we ended it.
    if (exited && !ended_ && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ending = program_ + " ended with exit status " + std::to_string(WEXITSTATUS(status));
    else if (exited && !ended_ && WIFSIGNALED(status))
        ending = program_ + " was ended by signal " + std::to_string(WTERMSIG(status));
    if (!ending.empty()) {
        if (failure_) reason_ += "; " + ending;
        Fail(BASS_ERROR_ENCODER, ending);
    }
    if (output_ && failure_ == 0) {
        const std::string problem = EncodedOutputProblem(output_->Descriptor(), output_->TargetPath());
        if (!problem.empty()) Fail(BASS_ERROR_ENCODER, program_ + " " + problem);
    }
    if (output_ && failure_ == 0 && !output_->Commit())
        Fail(BASS_ERROR_CREATE, "cannot move the encoded file over its destination: " + output_->Error().message());
    output_.reset();  // a failed output is removed
    return failure_;
}

void ProcessEncoder::Abandon() {
    if (finished_) return;
    finished_ = true;
    Stop();
    errorReader_.join();
    close(errors_);
    output_.reset();
}

std::string ProcessEncoder::ErrorText() const {
    if (reason_.empty()) return {};
    std::lock_guard lock(errorOutputMutex_);
    if (errorOutput_.empty()) return reason_;
    std::string said = errorOutput_;
    // The encoder names its output by the descriptor it was given; the user knows it by its path.
    if (!outputPath_.empty())
        for (size_t at = said.find(kOutputArgument); at != std::string::npos;
             at = said.find(kOutputArgument, at + outputPath_.size()))
            said.replace(at, std::strlen(kOutputArgument), outputPath_);
    return reason_ + ":\n" + said;
}

}  // namespace engine
