// What an output file says about the song in it (UTF-8; an empty text is
// left out).
#pragma once

#include <string>

namespace engine {

struct FileTags {
    std::string title;
    std::string copyright;
    std::string software;
};

}  // namespace engine
