// The developer page's export: the file last chosen in the open dialog,
// converted in the format of the files page into the program's folder.
#include <QFileInfo>

#include "app/main_window.h"
#include "app/shared_state.h"
#include "convert/conversion_failure.h"
#include "engine/audio_engine.h"

namespace {

// The source's name in `folder`, its extension replaced by the format's.
QString ExportPath(const QString& folder, const QString& source, const QString& format) {
    QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return folder + name + QLatin1Char('.') + format.toLower();
}

}  // namespace

void TForm1::Button1Click(QObject* /*Sender*/) {
    // The conversion takes MainStream: the player stops as for a batch,
    // rather than showing a stream that is gone as still playing.
    BitBtn11Click(BitBtn11);
    BASS_StreamFree(MainStream);
    TargetFormat = ComboBox1->currentText();
    const QString source = OpenDialog1.FileName;
    // Runs on while the window stays usable; a failure takes the road of
    // any handler's error, as it would have had it arisen here.
    ConvertFile(ExportPath(AppDir, source, TargetFormat), source, TargetFormat, [this](const QString& failure) {
        if (!failure.isEmpty()) ApplicationEvents1Exception(this, std::make_exception_ptr(ConversionFailure(failure)));
    });
}
