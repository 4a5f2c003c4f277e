// The developer page, a bench for the engine: open and play a file at its
// own tempo, play the file browser's choice, stop, read the tempo, a second
// tempo control that bypasses the tempo bar, the transpose bar, the Ogg
// quality box and the export of the file opened last. The transpose bar and
// the quality box act whether the page is shown or not.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace Ui {
class TForm1;
}
struct AppPaths;
struct DeveloperState;
struct PreviewState;
class PreviewPlayer;
class TempoKeyVolume;
class QWidget;
class TOpenDialog;

class DeveloperPage : public QObject {
    Q_OBJECT
public:
    using ShowError = std::function<void(const QString& message)>;
    // Converts `source` in the format named into the program's folder.
    using ExportFile = std::function<void(const QString& source, const QString& formatName)>;

    // `openDialog` is shared with the source list: the export reads the file
    // chosen last in either.
    DeveloperPage(Ui::TForm1& ui, QWidget& window, const AppPaths& paths, PreviewState& preview,
                  DeveloperState& developer, TOpenDialog& openDialog, PreviewPlayer& player,
                  const TempoKeyVolume& tempoKey, ShowError showError, ExportFile exportFile);

    // The player has loaded `path`: the page shows it.
    void PreviewLoaded(const QString& path);

    void transposeMoved();
    void qualityEdited();
    void openClicked();
    void exportClicked();
    void playClicked();
    void stopClicked();
    void tempoClicked();
    void tempoMoved();
    void quickConvertClicked();

private:
    // Opens and plays `file`.
    void Open(const QString& file);

    Ui::TForm1& ui_;
    QWidget& window_;
    const AppPaths& paths_;
    PreviewState& preview_;
    DeveloperState& developer_;
    TOpenDialog& openDialog_;
    PreviewPlayer& player_;
    const TempoKeyVolume& tempoKey_;
    ShowError showError_;
    ExportFile exportFile_;
};
