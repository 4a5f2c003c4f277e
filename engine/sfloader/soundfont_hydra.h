// The preset, instrument and sample tables of a SoundFont's pdta list (its
// "hydra"), checked the way FluidSynth reads them, so that a font FluidSynth
// would refuse is refused when it is chosen: the nine tables in their order,
// whole records, zone, generator and modulator indices that never go back
// and account for every record, and references to instruments and samples
// that exist.
#pragma once

#include <cstdint>
#include <span>

#include "sfloader/soundfont_layout.h"

namespace engine {

// Where the tables lie: each a chunk body inside the file.
struct HydraTables {
    ByteRange phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
};

// `body` is the pdta list's body after its form type. False when the tables
// do not hold together.
bool ReadHydra(std::span<const uint8_t> file, ByteRange body, HydraTables& tables);

}  // namespace engine
