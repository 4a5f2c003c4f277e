// The soundfont check against FluidSynth: every damaged font the check
// refuses, FluidSynth refuses too, and every font the check accepts,
// FluidSynth loads and plays. The fonts are the tests' own, taken apart
// into their chunks, changed, and put together again.
#include "sfloader/soundfont_file_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "synth/fluid_settings.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine::SoundFontFileCheck;

uint32_t Le32(const uint8_t* p) { return uint32_t(testsupport::LittleEndianAt(p, 4)); }

// A chunk: its id and body; a list's body starts with its form type.
struct Part {
    std::string id;
    Bytes body;

    uint16_t Word(size_t at) const { return uint16_t(testsupport::LittleEndianAt(&body[at], 2)); }
    void SetWord(size_t at, uint16_t value) { testsupport::PutLittleEndian(&body[at], value, 2); }
};

std::vector<Part> Split(const uint8_t* p, size_t size) {
    std::vector<Part> parts;
    for (size_t at = 0; at + 8 <= size;) {
        const uint32_t length = Le32(p + at + 4);
        parts.push_back({std::string(reinterpret_cast<const char*>(p + at), 4), Bytes(p + at + 8, p + at + 8 + length)});
        at += 8 + length;
    }
    return parts;
}

void Append(Bytes& out, const std::string& id, const Bytes& body) {
    out.insert(out.end(), id.begin(), id.end());
    testsupport::Append(out, testsupport::LittleEndianBytes(body.size(), 4));
    testsupport::Append(out, body);
}

Bytes List(const std::string& form, const std::vector<Part>& parts) {
    Bytes body(form.begin(), form.end());
    for (const Part& p : parts) Append(body, p.id, p.body);
    return body;
}

// A font as its three lists, each split into its chunks, and what may lie
// between and after them.
struct Font {
    std::vector<Part> info, sdta, pdta;
    std::vector<Part> betweenInfoAndSdta, afterPdta;
    Bytes afterRiff;

    explicit Font(const Bytes& file) {
        const std::vector<Part> lists = Split(file.data() + 12, file.size() - 12);
        info = Split(lists.at(0).body.data() + 4, lists.at(0).body.size() - 4);
        sdta = Split(lists.at(1).body.data() + 4, lists.at(1).body.size() - 4);
        pdta = Split(lists.at(2).body.data() + 4, lists.at(2).body.size() - 4);
    }

    Part& Table(const std::string& id) {
        for (Part& p : pdta)
            if (p.id == id) return p;
        throw std::out_of_range(id);
    }

    Bytes Build() const {
        Bytes body = {'s', 'f', 'b', 'k'};
        Append(body, "LIST", List("INFO", info));
        for (const Part& p : betweenInfoAndSdta) Append(body, p.id, p.body);
        Append(body, "LIST", List("sdta", sdta));
        Append(body, "LIST", List("pdta", pdta));
        for (const Part& p : afterPdta) Append(body, p.id, p.body);
        Bytes file;
        Append(file, "RIFF", body);
        testsupport::Append(file, afterRiff);
        return file;
    }
};

// Offsets in the tables' records.
constexpr size_t kPresetBag = 24;           // phdr: first zone
constexpr size_t kInstrumentBag = 20;       // inst: first zone
constexpr size_t kPhdr = 38, kInst = 22, kBag = 4, kGen = 4, kShdr = 46;

// Three presets, each with an instrument of its own: two key zones, one,
// and a kit of two keys; two short samples.
testsupport::Sf2Builder Fixture() {
    testsupport::Sf2Builder font;
    testsupport::SineSample low, high;
    low.name = "Low";
    low.frequency = 220.5;
    low.sampleRate = 22050;
    low.seconds = 0.05;
    high = low;
    high.name = "High";
    high.frequency = 882;
    high.looped = false;
    const int lowSample = font.AddSample(low), highSample = font.AddSample(high);
    font.AddPreset("Split", 0, 0, {{lowSample, 0, 59}, {highSample, 60, 127}})
        .AddPreset("Low only", 0, 5, {{lowSample, 21, 40}})
        .AddPreset("Kit", 128, 0, {{highSample, 36, 36}, {lowSample, 38, 38}});
    return font;
}

bool FluidSynthLoadsAndPlays(const std::string& path) {
    std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter> synth(engine::NewSynth(44100));
    const int id = fluid_synth_sfload(synth.get(), path.c_str(), 1);
    if (id == FLUID_FAILED) return false;
    int16_t out[512 * 2];
    for (const auto& [bank, program] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{128, 0}}) {
        fluid_synth_program_select(synth.get(), 0, id, bank, program);
        for (const int key : {30, 36, 38, 60}) fluid_synth_noteon(synth.get(), 0, key, 100);
        engine::RenderInt16(synth.get(), out, 512);
        fluid_synth_all_sounds_off(synth.get(), 0);
    }
    return true;
}

struct Case {
    const char* name;
    std::function<void(Font&)> change;
    bool accepted;
};

void ExpectBothAgree(const Bytes& base, const std::vector<Case>& cases) {
    engine::PrepareFluidSynth();
    const testsupport::ScratchFolder folder("tonvale-fontcheck");
    ASSERT_FALSE(folder.Dir().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font(base);
        c.change(font);
        const std::string path = folder.Path("font.sf2");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, font.Build()));
        EXPECT_EQ(engine::CheckSoundFontFile(path), c.accepted ? SoundFontFileCheck::Sound : SoundFontFileCheck::Damaged);
        EXPECT_EQ(FluidSynthLoadsAndPlays(path), c.accepted);
    }
}

// The i-th zone's generator index (field 0) or modulator index (field 1).
void SetBag(Part& bags, size_t zone, size_t field, uint16_t value) { bags.SetWord(zone * kBag + 2 * field, value); }

TEST(SoundFontFileCheck, RefusesWhatFluidSynthRefusesAndAcceptsWhatItPlays) {
    const std::vector<Case> cases = {
        {"as built", [](Font&) {}, true},

        // The file and its lists.
        {"bytes after the RIFF chunk", [](Font& f) { f.afterRiff = {0, 0, 0, 0}; }, false},
        {"a chunk between INFO and sdta", [](Font& f) { f.betweenInfoAndSdta.push_back({"junk", {1, 2}}); }, false},
        {"a chunk after pdta", [](Font& f) { f.afterPdta.push_back({"junk", {1, 2}}); }, true},
        {"sdta holding something before smpl", [](Font& f) { f.sdta.insert(f.sdta.begin(), {"junk", {1, 2}}); },
         false},
        {"sdta holding something after smpl", [](Font& f) { f.sdta.push_back({"sm24", {1, 2}}); }, true},

        // INFO.
        {"an unknown INFO chunk", [](Font& f) { f.info.push_back({"IXYZ", {'a', 0}}); }, false},
        {"an INFO text of odd size", [](Font& f) { f.info.push_back({"ICOP", {'a', 'b', 0}}); }, false},
        {"an INFO text over 256 bytes", [](Font& f) { f.info.push_back({"ICOP", Bytes(258, 'a')}); }, false},
        {"a comment of 1000 bytes", [](Font& f) { f.info.push_back({"ICMT", Bytes(1000, 'a')}); }, true},
        {"a ROM version of 2 bytes", [](Font& f) { f.info.push_back({"iver", {1, 0}}); }, false},

        // The tables' order and sizes.
        {"pgen before pmod", [](Font& f) { std::swap(f.Table("pmod"), f.Table("pgen")); }, false},
        {"a preset bag too many",
         [](Font& f) { testsupport::Append(f.Table("pbag").body, Bytes(kBag, 0)); }, false},
        {"instrument modulators without their terminal record", [](Font& f) { f.Table("imod").body.clear(); }, true},
        {"two terminal generators", [](Font& f) { testsupport::Append(f.Table("igen").body, Bytes(kGen, 0)); },
         false},
        {"no preset headers at all", [](Font& f) { f.Table("phdr").body.clear(); }, false},

        // Indices that go back.
        {"preset zones going back",
         [](Font& f) {
             Part& phdr = f.Table("phdr");
             phdr.SetWord(kPhdr + kPresetBag, phdr.Word(kPresetBag));  // preset 1 starts where preset 0 does
             phdr.SetWord(kPresetBag, phdr.Word(kPhdr + kPresetBag) + 1);
         },
         false},
        {"instrument generators going back",  // found by fuzzing
         [](Font& f) { SetBag(f.Table("ibag"), 2, 0, 0); }, false},
        {"instrument modulators going back", [](Font& f) { SetBag(f.Table("ibag"), 1, 1, 1); }, false},

        // References.
        {"a preset naming an instrument that is not there",
         [](Font& f) {
             Part& pgen = f.Table("pgen");
             for (size_t at = 0; at + kGen <= pgen.body.size(); at += kGen)
                 if (pgen.Word(at) == 41) pgen.SetWord(at + 2, uint16_t(f.Table("inst").body.size() / kInst - 1));
         },
         false},
        {"an instrument naming a sample that is not there",
         [](Font& f) {
             Part& igen = f.Table("igen");
             for (size_t at = 0; at + kGen <= igen.body.size(); at += kGen)
                 if (igen.Word(at) == 53) igen.SetWord(at + 2, uint16_t(f.Table("shdr").body.size() / kShdr - 1));
         },
         false},
        {"an instrument zone without its sample after the first (ignored)",
         [](Font& f) {
             Part& igen = f.Table("igen");
             const size_t secondZone = f.Table("ibag").Word(kBag);
             for (size_t at = secondZone * kGen; at + kGen <= igen.body.size(); at += kGen)
                 if (igen.Word(at) == 53) {
                     igen.SetWord(at, 54);  // a sample mode instead
                     break;
                 }
         },
         true},
        {"an instrument's zones starting after zone 0 (ignored)",
         [](Font& f) {
             Part& inst = f.Table("inst");
             for (size_t at = 0; at < inst.body.size(); at += kInst) inst.SetWord(at + kInstrumentBag, inst.Word(at + kInstrumentBag) + 1);
         },
         true},
    };
    ExpectBothAgree(Fixture().BuildSf2(), cases);
}

// The check does not decode samples. A damaged Ogg stream whose length
// libsndfile cannot tell makes FluidSynth ask for an impossible amount of
// memory (found by fuzzing); it then skips the sample and plays the rest.
TEST(SoundFontFileCheck, AcceptsAnSf3WhoseSampleFluidSynthSkips) {
    const Bytes sf3 = Fixture().BuildSf3();
    ASSERT_FALSE(sf3.empty());
    const std::vector<Case> cases = {
        {"as built", [](Font&) {}, true},
        {"the last page of a sample's stream damaged",
         [](Font& f) {
             const uint32_t streamEnd = Le32(&f.Table("shdr").body[24]);
             f.sdta.at(0).body.at(streamEnd - 1) ^= 0x20;  // inside the page, so its checksum fails
         },
         true},
    };
    ExpectBothAgree(sf3, cases);
}

}  // namespace
