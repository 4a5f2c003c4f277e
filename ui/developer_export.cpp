// The developer page's export: the file last chosen in the open dialog,
// converted in the format of the files page into the program's folder.
#include <QFileInfo>

#include "app/main_window.h"
#include "app/shared_state.h"
#include "engine/audio_engine.h"

namespace {

// The source's name in `folder`, its extension replaced by the format's.
QString ExportPath(const QString& folder, const QString& source, const QString& format) {
    QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return folder + name + QLatin1Char('.') + format.toLower();
}

// The conversion serves window messages while it runs; nothing in the
// window may start another one or take its stream meanwhile.
class WindowDisabled {
public:
    explicit WindowDisabled(QWidget* window) : window_(window) { window_->setEnabled(false); }
    ~WindowDisabled() { window_->setEnabled(true); }
    WindowDisabled(const WindowDisabled&) = delete;
    WindowDisabled& operator=(const WindowDisabled&) = delete;

private:
    QWidget* window_;
};

}  // namespace

void TForm1::Button1Click(QObject* /*Sender*/) {
    // The conversion takes MainStream: the player stops as for a batch,
    // rather than showing a stream that is gone as still playing.
    BitBtn11Click(BitBtn11);
    BASS_StreamFree(MainStream);
    TargetFormat = ComboBox1->currentText();
    const QString source = OpenDialog1.FileName;
    WindowDisabled busy(this);
    ConvertFile(ExportPath(AppDir, source, TargetFormat), source, TargetFormat);
}
