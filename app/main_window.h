// The main window. One class, declared here; its controls come from
// main_window.ui and its handlers are defined in the folder of the subsystem
// that owns them (sources/, convert/, soundfont/, player/, settings/, ui/).
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_paths.h"
#include "app/widgets/open_dialog.h"
#include "app/work_folder.h"
#include "convert/batch_state.h"
#include "convert/job/output_format.h"
#include "player/preview_state.h"
#include "settings/settings_state.h"
#include "soundfont/soundfont_state.h"
#include "sources/source_list_state.h"
#include "ui/developer_state.h"
#include "ui_main_window.h"

class BuiltInFontUnpacking;
class TForm2;
class TForm3;
class TForm4;
class ConversionBatch;
class ConversionRunner;
struct ConversionJob;
struct ConversionOutcome;
class InstrumentPreload;
class QLabel;
class QTimer;
class QTreeWidgetItem;

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    // `programFolder` holds the program's own files: the built-in sound, the
    // help file and, where it can be written, settings.dat.
    explicit TForm1(const QString& programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    // The status bar's three panels (0: position, 1: tempo, 2: file name).
    QLabel* StatusPanel(int index) const { return statusPanels_[index]; }

    QTimer* Timer1;  // the player's tick: interval 1000 ms, off at start

    // The state the handlers share, each group under the subsystem it
    // belongs to. The creation handler sets the paths and empties the lists.
    AppPaths paths;
    SourceListState sourceList;
    SettingsState settings;
    BatchState batch;
    PreviewState preview;
    SoundfontState soundfont;
    DeveloperState developer;

    // The other windows, made after this one's creation handler has run and
    // kept until this window goes.
    std::unique_ptr<TForm4> Form4;  // About
    std::unique_ptr<TForm2> Form2;  // overwrite prompt
    std::unique_ptr<TForm3> Form3;  // progress window
    // The batch the progress window shows, run on the window's settings.
    std::unique_ptr<ConversionBatch> conversionBatch;

    // Creation, close, errors (app/)
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void applicationException(QObject* Sender, std::exception_ptr E);
    void ShowError(const QString& message);
    // The window's message boxes. Those of the creation handler come before
    // the window: it shows, and `shown` runs, once they are answered.
    void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text);
    void ShowAfterStartUpBoxes(std::function<void()> shown);
    void helpLinkEntered(QObject* Sender);
    void helpLinkLeft(QObject* Sender);

    // Source list (sources/)
    void showPathClicked(QObject* Sender);
    // Adds files: from the open dialog, or, when Sender is ListView1, the
    // names already in OpenDialog1.Files (the hand-over list).
    void addFilesClicked(QObject* Sender);
    void removeClicked(QObject* Sender);  // Remove (the checked rows)
    void removeAllClicked(QObject* Sender);  // Remove all
    void checkAllClicked(QObject* Sender);  // Check all
    void uncheckAllClicked(QObject* Sender);  // Uncheck all
    void invertClicked(QObject* Sender);  // Invert
    void listColumnClicked(QObject* Sender, int Column);
    void compareListRows(QObject* Sender, const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2, int Data,
                          int& Compare);
    void listRowChanged(QObject* Sender, QTreeWidgetItem* Item);
    void UpdateConvertButton();
    // A MIDI file's playing length in whole seconds, as milliseconds; -1 when
    // the engine cannot open it.
    int32_t MidiLengthMs(const QString& path);
    // "nn:ss", or "hh:nn:ss" from one hour on, with the locale's time
    // separator; "--:--" for a negative (unknown) length.
    QString FormatMs(int32_t ms);
    // Names from outside (the command line, a second copy of the program):
    // existing MIDI files join the list as a drop on the files page does.
    void AddHandedOverFiles(const QStringList& names);
    TOpenDialog OpenDialog1;

    // Drops and Quick Convert (sources/)
    // Dropped local files at a point on the screen: they join the list on the
    // files page, or are converted to the format of the panel they fell on.
    void WMDropFiles(const QStringList& names, const QPoint& globalPosition);
    void filesPageShown(QObject* Sender);
    void formatPageShown(QObject* Sender);
    void destinationPageShown(QObject* Sender);
    void quickConvertPageShown(QObject* Sender);
    void quickConvertLinkClicked(QObject* Sender);

    // Batch and destination (convert/)
    void convertClicked(QObject* Sender);  // Convert
    void QueueCheckedFiles();
    void StartBatch();
    // The folder picker; true and the folder's path when one was chosen.
    // Asks for a folder; `chosen` runs with it unless the user cancels.
    void BrowseForFolder(const QString& title, std::function<void(const QString&)> chosen);
    void sameFolderChosen(QObject* Sender);
    void otherFolderChosen(QObject* Sender);
    void browseDestinationClicked(QObject* Sender);  // destination Browse

    // Settings file (settings/)
    void LoadSettings();
    void SaveSettings();

    // Output format settings (convert/)
    // The page's settings for `format`: rate, channels and, for MP3, WMA and
    // Opus, the bitrate; a format without a bitrate keeps the default one.
    // Raises NotANumberError for a list without a selection.
    OutputFormat ReadFormatSettings(AudioFormat format) const;
    // The loudness target the page asks of every conversion, if any.
    std::optional<double> LoudnessTarget() const;
    void FillWmaBitrates();
    void mp3RateChosen(QObject* Sender);
    void mp3BitrateChosen(QObject* Sender);
    void wmaRateChosen(QObject* Sender);
    void wmaStereoChosen(QObject* Sender);
    void wmaMonoChosen(QObject* Sender);
    void resetAllClicked(QObject* Sender);
    void oggQualityMoved(QObject* Sender);

    // Starts converting one MIDI file into `outputPath` in `formatName`
    // ("Wav", "Mp3", "Wma", "Ogg", "Flac", "Opus") on a thread of its own;
    // closing the window stops it. What is wrong before it starts raises
    // ConversionFailure (or NotANumberError from the settings page);
    // otherwise `done` runs on the window's thread at its end, with why it
    // failed or, when it converted or was cancelled, an empty text.
    using ConversionDone = std::function<void(const QString& failure)>;
    void ConvertFile(const QString& outputPath, const QString& sourcePath, const QString& formatName,
                     ConversionDone done = {});
    // The job converting one file with the window's settings, also for the
    // batch; raises as ConvertFile does, also while a conversion runs.
    ConversionJob MakeConversionJob(const QString& outputPath, const QString& sourcePath, const QString& formatName);
    // The developer page's export or a file of the batch is being converted.
    bool Converting() const;
    void ConversionProgress(int percent);
    void ConversionFinished(const ConversionOutcome& outcome);

    // Soundfont (soundfont/)
    void GetSoundFontPath(QString& path);
    void LoadSoundFont(const QString& path);
    void PrepareDefaultFont();
    // The first start of a copy whose built-in sound is still packed unpacks
    // it once the window is on screen (about ten seconds for the full set),
    // with a word to the user meanwhile, and loads it when it is the choice.
    void UnpackPendingBuiltInFont();
    void BuiltInFontUnpacked(bool unpacked);
    bool UnpackingBuiltInFont() const;
    void builtInSoundChosen(QObject* Sender);
    void soundfontFileChosen(QObject* Sender);
    void browseSoundfontClicked(QObject* Sender);
    TOpenDialog OpenDialog2;

    // Preview player (player/)
    // Loads a file into the player without starting it.
    void LoadPreview(const QString& path);
    // Starts reading the instruments of the row selected, ahead of its Play.
    void PreloadInstruments(const QTreeWidgetItem* row);
    // The position bar's maximum for MainStream at the current tempo, in
    // whole seconds; negative when the stream's length cannot be read.
    int32_t ScaledLengthSeconds();
    void playClicked(QObject* Sender);
    void stopClicked(QObject* Sender);
    void listRowDoubleClicked(QObject* Sender);
    void playerTicked(QObject* Sender);
    void positionBarMoved(QObject* Sender);
    // Status panel 0 for the position bar: "01:05 / 03:20".
    QString PositionText();
    // What the preview's stream plays each tempo times: set from the tempo
    // bar, or from the developer page's tempo bar.
    float PreviewTempoFactor() const { return previewTempoFactor_; }

    // Tempo, key and volume (player/)
    void tempoBarMoved(QObject* Sender);
    void keyChosen(QObject* Sender);
    void keyListClosed(QObject* Sender);
    void tempoLinkClicked(QObject* Sender);
    void keyLinkClicked(QObject* Sender);
    void volumeLinkClicked(QObject* Sender);
    void volumeBarMoved(QObject* Sender);
    // Sends the key list's choice to all 16 MIDI channels of `stream`.
    void SendKey(uint32_t stream) const;

    // Developer page (ui/)
    void developerTransposeMoved(QObject* Sender);
    void developerQualityEdited(QObject* Sender);
    void developerOpenClicked(QObject* Sender);
    void developerExportClicked(QObject* Sender);
    void developerPlayClicked(QObject* Sender);
    void developerStopClicked(QObject* Sender);
    void developerTempoClicked(QObject* Sender);
    void developerTempoMoved(QObject* Sender);
    void developerQuickConvertClicked(QObject* Sender);

    // Help and About (ui/)
    // Opens the help file beside the program at the topic of the page shown.
    void ShowHelpTopic();
    void helpClicked(QObject* Sender);
    void aboutClicked(QObject* Sender);

signals:
    // The window has closed and its close handler has run.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateStatusPanels();
    void ConnectHandlers();
    // The files in OpenDialog1.Files as new rows of the source list.
    void AddChosenFiles();
    // The batch, its jobs made by MakeConversionJob, its question put by the overwrite prompt.
    std::unique_ptr<ConversionBatch> MakeBatch();
    // Opens and plays `file` on the developer page.
    void DeveloperOpen(const QString& file);

    QLabel* statusPanels_[3] = {};
    // Private to this running program, removed when it ends: the program's
    // own folder may be read-only, or shared by several users.
    QString programFolder_;
    WorkFolder workFolder_;
    ConversionRunner* conversion_;
    ConversionDone conversionDone_;
    std::atomic<bool> stopConversion_{false};  // read on the conversion's thread
    bool closeAfterConversion_ = false;  // the window's close waits for the conversion to end
    bool builtInFontPending_ = false;
    bool creating_ = false;  // the creation handler runs
    int startUpBoxes_ = 0;   // boxes of the creation handler still open
    std::function<void()> showAfterStartUpBoxes_;
    std::unique_ptr<BuiltInFontUnpacking> builtInFontUnpacking_;  // while it runs
    bool closeAfterUnpacking_ = false;
    float previewTempoFactor_ = 1.0f;  // gm.snd is to be unpacked after the window shows
    // Stopped before the engine is; made at the first selection.
    std::unique_ptr<InstrumentPreload> instrumentPreload_;
};
