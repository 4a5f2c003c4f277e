// The options of `tonvale convert`, parsed into a plain value and held to
// what the format page offers.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "convert/job/output_format.h"

// What happens to a file already at an output's place.
enum class ExistingOutput {
    Report,     // left as it is, and the source counts as not converted
    Overwrite,  // replaced once the new file is complete
    Skip,       // left as it is, quietly
};

struct ConvertOptions {
    QStringList inputs;  // files and folders as given
    OutputFormat format;
    int tempoPercent = 100;
    int semitones = 0;
    double volume = 1.0;
    std::optional<double> loudnessTarget;  // LUFS; none: the song's own level
    QString soundfont;  // empty: the built-in sound
    QString outFolder;  // empty: beside each source
    bool recursive = false;
    ExistingOutput existing = ExistingOutput::Report;
    int jobs = 0;  // files converted at once
    bool quiet = false;
};

enum class ParseOutcome { Run, Help, Version, BadUsage };

// `arguments` as the process got them: the program, "convert", then the
// options. `text` gets the usage for Help, the version line for Version, or
// what is wrong for BadUsage. `cores` is the default of --jobs.
ParseOutcome ParseConvertOptions(const QStringList& arguments, int cores, ConvertOptions& options, QString& text);
