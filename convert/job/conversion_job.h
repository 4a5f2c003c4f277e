// One MIDI file into one audio file: the job as a value, and the one
// function that runs it. No window and no program state: the caller says
// everything in the job and hears back through the observer, so the same
// job runs from the window, the developer page and the command line, on
// whichever thread the caller chooses.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "convert/job/output_format.h"

// What a cancelled job leaves at its destination.
enum class CancelledOutput {
    ShorterFile,  // the song up to where it stopped, complete as a file
    Nothing,      // no new file; one that was there stays as it was
};

// The rate the engine is started at and renders songs at; other output
// rates pass through its mixer.
constexpr uint32_t kEngineRate = 44100;

struct ConversionJob {
    QString source;       // the MIDI file
    // The file the user chose, when `source` is a working copy of it: its
    // name is the title of a song without one. Empty: `source` itself.
    QString originalSource;
    QString destination;  // the audio file; an earlier file there is replaced only by a complete one
    OutputFormat format;
    float tempoFactor = 1.0f;  // 100 / tempo percentage: 2.0 plays at half speed
    int semitones = 0;         // -12 to 12; never applied to the drum channel
    uint32_t soundfont = 0;    // an engine font handle, at its own volume; 0: the engine's default font
    CancelledOutput onCancel = CancelledOutput::ShorterFile;
    // The most threads the song renders on; 0: the engine's choice (every core).
    uint32_t renderThreads = 0;
    // Even loudness: the integrated loudness (EBU R128) in LUFS the whole
    // song is scaled to, its true peak kept at or below -1 dBTP. None: the
    // song's own level, the audio exactly as rendered.
    std::optional<double> loudnessTarget;
};

// The loudness target offered by default, and the range a target may take.
constexpr double kDefaultLoudnessTarget = -16.0;
constexpr double kLowestLoudnessTarget = -30.0;
constexpr double kHighestLoudnessTarget = -8.0;

struct ConversionOutcome {
    enum Status { Converted, Cancelled, Failed };
    Status status = Converted;
    QString reason;  // why it failed, in words for the user
};

// How a running job reports and is stopped. Both are called on the job's
// thread after every block of about 57 ms of audio.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // The share of the song rendered, 0 to 100.
    virtual void Progress(int percent) { (void)percent; }
    // True stops the job after the current block; the job's onCancel says
    // what stays.
    virtual bool CancelRequested() { return false; }
};

// Blocks the calling thread until the song is written, cancelled or failed.
// The engine must be started; its font (or the job's) renders the song.
ConversionOutcome RunConversion(const ConversionJob& job, ConversionObserver& observer);

// True when the output's rate or channel count is not the engine's own, so
// that the song passes through the resampling and downmixing mixer.
bool NeedsMixer(const OutputFormat& format);
