// A quick check of a SoundFont 2/3 file's structure, without reading its
// samples or building its presets: a large font is checked in about a
// millisecond instead of the tens FluidSynth takes to load it.
#pragma once

#include <string>

namespace engine {

enum class SoundFontFileCheck {
    Sound,        // the layout holds together
    Damaged,      // an SF2/SF3 file whose chunks, tables or sample ranges do not fit
    OtherFormat,  // not an SF2/SF3 file (FluidSynth may still read it, e.g. DLS)
    Unreadable,
};

SoundFontFileCheck CheckSoundFontFile(const std::string& path);

}  // namespace engine
