/*
 * Runs the ffprobe and ffmpeg command-line tools as child processes and parses their text output
 * into values for tests: facts about the first audio stream and its container, its tags, and EBU
 * R128 loudness. All three go through RunCapturingOutput, which gathers stdout and stderr through
 * one pipe until the child exits. Each then scans that text line by line for the keys or labels it
 * needs. A tool that cannot be started gives nullopt or an empty map.
 */
#include "tests/support/ffprobe.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// environ is the process environment, handed unchanged to the child.
extern char** environ;

namespace testsupport {

namespace {

// Standard output and error of the command, interleaved; nothing if it cannot run.
std::optional<std::string> RunCapturingOutput(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // argv points into the by-value arguments vector, which lives until the function returns, so
    // the pointers stay valid for the spawn.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 actions below give the child fresh
    // stdout and stderr descriptors, and dup2 leaves those without the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid;
    // posix_spawnp searches PATH for the program named by argv[0].
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 once the child exits and closes its
    // copies. With that end still open, the read loop below would not end.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(out[0]);
    int status;
    // waitpid reaps the child. Its exit status is not examined, so the output is returned whatever
    // the exit code.
    waitpid(pid, &status, 0);
    return text;
}

}  // namespace

std::optional<FfprobeAudio> ProbeAudioFile(const std::string& path) {
    // The default writer: [STREAM] and [FORMAT] sections of key=value lines.
    auto output = RunCapturingOutput({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=codec_name,sample_rate,channels,duration,bit_rate:format=duration,format_name",
                                      "-of", "default", path});
    if (!output) return std::nullopt;
    std::map<std::string, std::string> stream, format;
    std::map<std::string, std::string>* section = nullptr;
    FfprobeAudio audio;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        // section points at the map for the block being read. Lines outside a block, or without
        // '=', are collected in errors, which is where ffprobe's messages land because stderr
        // shares the pipe.
        if (line == "[STREAM]") section = &stream;
        else if (line == "[FORMAT]") section = &format;
        else if (line == "[/STREAM]" || line == "[/FORMAT]") section = nullptr;
        else if (line.size() > 2 && line.front() == '[' && line.back() == ']') continue;  // side data and the like
        else if (const auto eq = line.find('='); section && eq != std::string::npos)
            (*section)[line.substr(0, eq)] = line.substr(eq + 1);
        else audio.errors += line + "\n";
    }
    // No [STREAM] keys means a:0 matched no audio stream.
    if (stream.empty()) return std::nullopt;
    // ffprobe prints N/A for unknown values; both those and missing keys read as 0.
    auto number = [](const std::string& text) { return text.empty() || text == "N/A" ? 0.0 : std::atof(text.c_str()); };
    audio.codecName = stream["codec_name"];
    audio.formatName = format["format_name"];
    audio.sampleRate = int(number(stream["sample_rate"]));
    audio.channels = int(number(stream["channels"]));
    audio.durationSeconds = number(stream["duration"]);
    // When the stream reports no duration, the container's duration is used instead.
    if (audio.durationSeconds == 0) audio.durationSeconds = number(format["duration"]);
    audio.bitRate = int64_t(number(stream["bit_rate"]));
    return audio;
}

std::map<std::string, std::string> ProbeTags(const std::string& path) {
    // noprint_wrappers drops the section markers, leaving lines such as TAG:title=Song.
    auto output = RunCapturingOutput({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "format_tags:stream_tags", "-of", "default=noprint_wrappers=1", path});
    std::map<std::string, std::string> tags;
    if (!output) return tags;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 can only match at the start, which makes this a prefix test for
        // TAG:.
        if (line.rfind("TAG:", 0) != 0) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(4, eq - 4);
        // Lower-casing merges keys such as TITLE and title. A later line with the same key
        // replaces the earlier one.
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        tags[key] = line.substr(eq + 1);  // the container's over the stream's
    }
    return tags;
}

std::optional<FfmpegLoudness> MeasureLoudness(const std::string& path) {
    // ebur128 with peak=true adds true-peak measurement, and -f null decodes the whole file
    // without writing any output.
    auto output = RunCapturingOutput({"ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", "ebur128=peak=true",
                                      "-f", "null", "-"});
    if (!output) return std::nullopt;
    // The summary comes last: "I: -16.0 LUFS" under "Integrated loudness:"
    // and "Peak: -1.2 dBFS" under "True peak:".
    const size_t summary = output->rfind("Summary:");
    if (summary == std::string::npos) return std::nullopt;
    std::istringstream lines(output->substr(summary));
    std::string line;
    FfmpegLoudness loudness;
    bool integrated = false, peak = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string label;
        double value;
        // Only lines made of a word followed by a number count. "I: -16.0 LUFS" gives label I: and
        // value -16, while "Integrated loudness:" has no number and is skipped.
        if (!(words >> label >> value)) continue;
        if (label == "I:") integrated = true, loudness.integratedLufs = value;
        if (label == "Peak:") peak = true, loudness.truePeakDb = value;
    }
    // Both values must be found, or there is no result.
    if (!integrated || !peak) return std::nullopt;
    return loudness;
}

}  // namespace testsupport
