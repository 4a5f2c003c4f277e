// The main window: its controls come from main_window.ui; each page or
// subsystem has a controller in its own folder that connects that part's
// controls (sources/, convert/, soundfont/, player/, ui/). The window keeps
// what spans them: creation and close, the state they share, message boxes,
// the status bar, drops, the settings file and, for now, the batch.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "app/app_paths.h"
#include "app/widgets/open_dialog.h"
#include "app/work_folder.h"
#include "convert/batch_state.h"
#include "convert/destination_page.h"
#include "convert/format_page.h"
#include "player/preview_player.h"
#include "player/preview_state.h"
#include "player/tempo_key_volume.h"
#include "settings/settings_state.h"
#include "soundfont/soundfont_choice.h"
#include "soundfont/soundfont_state.h"
#include "sources/source_list_page.h"
#include "sources/source_list_state.h"
#include "ui/developer_page.h"
#include "ui/developer_state.h"
#include "ui/help_links.h"
#include "ui_main_window.h"

class TForm2;
class TForm3;
class TForm4;
class THelpManager;
class ConversionBatch;
class ConversionRunner;
struct ConversionJob;
struct ConversionOutcome;
class QLabel;
class QTimer;

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    // `programFolder` holds the program's own files: the built-in sound, the
    // help file and, where it can be written, settings.dat. The Help link
    // asks `helpSystem`, which outlives the window.
    TForm1(const QString& programFolder, THelpManager& helpSystem, QWidget* parent = nullptr);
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

    // The pages and subsystems, each connecting its own controls to its
    // handlers. Made before the creation handler runs (loading the settings
    // sets their controls), except the help links, which open About.
    std::unique_ptr<SourceListPage> sourceListPage;
    std::unique_ptr<TempoKeyVolume> tempoKeyVolume;
    std::unique_ptr<PreviewPlayer> player;
    std::unique_ptr<SoundfontChoice> soundfontChoice;
    std::unique_ptr<FormatPage> formatPage;
    std::unique_ptr<DestinationPage> destinationPage;
    std::unique_ptr<DeveloperPage> developerPage;
    std::unique_ptr<HelpLinks> helpLinks;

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

    // The open dialog of the source list, shared with the developer page.
    TOpenDialog OpenDialog1;

    // Batch and destination (convert/)
    void convertClicked(QObject* Sender);  // Convert
    void QueueCheckedFiles();
    void StartBatch();
    // False, after telling the user, when the destination page names no
    // existing folder.
    bool DestinationReady();

    // Settings file (settings/)
    void LoadSettings();
    void SaveSettings();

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
    // The developer page's export: `source` in `formatName` into the
    // program's folder, with the window usable meanwhile.
    void ExportToProgramFolder(const QString& source, const QString& formatName);

signals:
    // The window has closed and its close handler has run.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateStatusPanels();
    // Makes the controllers and connects the window's own controls.
    void ConnectHandlers();
    // The batch, its jobs made by MakeConversionJob, its question put by the overwrite prompt.
    std::unique_ptr<ConversionBatch> MakeBatch();

    QLabel* statusPanels_[3] = {};
    // Private to this running program, removed when it ends: the program's
    // own folder may be read-only, or shared by several users.
    QString programFolder_;
    WorkFolder workFolder_;
    ConversionRunner* conversion_;
    ConversionDone conversionDone_;
    std::atomic<bool> stopConversion_{false};  // read on the conversion's thread
    bool closeAfterConversion_ = false;  // the window's close waits for the conversion to end
    bool creating_ = false;  // the creation handler runs
    int startUpBoxes_ = 0;   // boxes of the creation handler still open
    std::function<void()> showAfterStartUpBoxes_;
};
