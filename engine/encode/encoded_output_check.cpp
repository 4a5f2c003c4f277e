/*
 * Reads up to the first four bytes of the finished output at offset 0 with pread, leaving the file
 * position alone. It checks them against the signature that the destination's lowercased extension
 * names. Any other extension only needs a nonempty file.
 */
#include "encode/encoded_output_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace engine {

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so out.d/song has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// An ID3v2 tag, or the 11 set bits of an MPEG audio frame's sync word.
bool StartsAsMp3(const unsigned char* b) {
    return (b[0] == 'I' && b[1] == 'D' && b[2] == '3') || (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0);
}

bool StartsAsOgg(const unsigned char* b) { return b[0] == 'O' && b[1] == 'g' && b[2] == 'g' && b[3] == 'S'; }

}  // namespace

std::string EncodedOutputProblem(int fd, const std::string& destination) {
    unsigned char start[4] = {};
    ssize_t got;
    // Retried only when a signal interrupted the read; a read error then counts like an empty
    // file.
    while ((got = pread(fd, start, sizeof start, 0)) < 0 && errno == EINTR) {}
    if (got <= 0) return "wrote nothing";
    const std::string extension = LowerExtension(destination);
    // A file shorter than the signature fails without comparing the bytes it lacks.
    if (extension == "mp3" && (got < 3 || !StartsAsMp3(start))) return "wrote something that is not an MP3 file";
    if (extension == "ogg" && (got < 4 || !StartsAsOgg(start))) return "wrote something that is not an Ogg file";
    return {};
}

}  // namespace engine
