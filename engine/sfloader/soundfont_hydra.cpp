#include "sfloader/soundfont_hydra.h"

#include <cstring>

#include "util/byte_order.h"

namespace engine {

namespace {

constexpr size_t kBagSize = 4;
constexpr size_t kModulatorSize = 10;
constexpr size_t kGeneratorSize = 4;
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenSampleId = 53;

// The next table at `at`: its id as expected, whole records, inside the list.
bool ReadTable(std::span<const uint8_t> file, size_t& at, size_t end, const char* id, size_t recordSize,
               ByteRange& table) {
    if (end - at < 8 || std::memcmp(&file[at], id, 4) != 0) return false;
    const uint32_t size = ReadLe32(&file[at + 4]);
    if (size % recordSize != 0 || size > end - at - 8) return false;
    table = {at + 8, size};
    at += 8 + size;
    return true;
}

// One level of the hydra: headers (presets or instruments) own runs of
// zones in the bag table, zones own runs of generators and modulators.
struct Level {
    ByteRange headers;
    size_t headerSize;
    size_t bagIndexAt;  // of the header's first zone, within a header record
    ByteRange bags, modulators, generators;
    uint16_t referenceGenerator;  // ends a zone and names what it plays
    size_t referenceCount;        // how many there are to name
};

uint16_t Word(std::span<const uint8_t> file, size_t at) { return ReadLe16(&file[at]); }

// A table of `records` entries may end with one terminal record, or not.
bool HoldsRecords(const ByteRange& table, size_t records, size_t recordSize) {
    return table.size == records * recordSize || table.size == (records + 1) * recordSize;
}

bool CheckLevel(std::span<const uint8_t> file, const Level& level) {
    if (level.headers.size == 0 || level.bags.size == 0) return false;
    const size_t headers = level.headers.size / level.headerSize - 1;  // the last is the terminal record
    auto firstZone = [&](size_t header) {
        return Word(file, level.headers.offset + header * level.headerSize + level.bagIndexAt);
    };
    for (size_t h = 1; headers > 0 && h <= headers; ++h)
        if (firstZone(h) < firstZone(h - 1)) return false;
    // Zones are read from the bag table's start, whatever the first header's index says.
    const size_t zones = headers > 0 ? size_t(firstZone(headers) - firstZone(0)) : 0;
    if (level.bags.size != (zones + 1) * kBagSize) return false;

    auto bag = [&](size_t zone, size_t field) { return Word(file, level.bags.offset + zone * kBagSize + 2 * field); };
    for (size_t z = 1; z <= zones; ++z)
        if (bag(z, 0) < bag(z - 1, 0) || bag(z, 1) < bag(z - 1, 1)) return false;
    const size_t generators = zones > 0 ? size_t(bag(zones, 0) - bag(0, 0)) : 0;
    const size_t modulators = zones > 0 ? size_t(bag(zones, 1) - bag(0, 1)) : 0;
    if (!HoldsRecords(level.modulators, modulators, kModulatorSize) ||
        !HoldsRecords(level.generators, generators, kGeneratorSize))
        return false;

    // Generators too are read from their table's start. The first reference
    // generator of a zone names what it plays; a zone without one is global
    // (FluidSynth ignores one that is not first).
    size_t generator = 0;
    for (size_t zone = 0; zone < zones; ++zone) {
        const size_t count = size_t(bag(zone + 1, 0) - bag(zone, 0));
        for (size_t g = 0; g < count; ++g) {
            const size_t at = level.generators.offset + (generator + g) * kGeneratorSize;
            if (Word(file, at) != level.referenceGenerator) continue;
            if (Word(file, at + 2) >= level.referenceCount) return false;
            break;
        }
        generator += count;
    }
    return true;
}

}  // namespace

bool ReadHydra(std::span<const uint8_t> file, ByteRange body, HydraTables& t) {
    size_t at = body.offset;
    const size_t end = body.End();
    if (!ReadTable(file, at, end, "phdr", 38, t.phdr) || !ReadTable(file, at, end, "pbag", kBagSize, t.pbag) ||
        !ReadTable(file, at, end, "pmod", kModulatorSize, t.pmod) ||
        !ReadTable(file, at, end, "pgen", kGeneratorSize, t.pgen) || !ReadTable(file, at, end, "inst", 22, t.inst) ||
        !ReadTable(file, at, end, "ibag", kBagSize, t.ibag) ||
        !ReadTable(file, at, end, "imod", kModulatorSize, t.imod) ||
        !ReadTable(file, at, end, "igen", kGeneratorSize, t.igen) ||
        !ReadTable(file, at, end, "shdr", kSampleHeaderSize, t.shdr))
        return false;
    if (t.shdr.size == 0) return false;
    const size_t instruments = t.inst.size / 22 - (t.inst.size > 0 ? 1 : 0);
    const size_t samples = t.shdr.size / kSampleHeaderSize - 1;
    const Level presetLevel{t.phdr, 38, 24, t.pbag, t.pmod, t.pgen, kGenInstrument, instruments};
    const Level instrumentLevel{t.inst, 22, 20, t.ibag, t.imod, t.igen, kGenSampleId, samples};
    return CheckLevel(file, presetLevel) && CheckLevel(file, instrumentLevel);
}

}  // namespace engine
