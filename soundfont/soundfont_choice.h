// The soundfont choice on the format page: the built-in sound or the user's
// own file, loading it into the engine, unpacking the built-in sound at a
// copy's first start, and the one-off "extract" run that unpacks it.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/widgets/open_dialog.h"

namespace Ui {
class TForm1;
}
struct AppPaths;
struct PreviewState;
struct SoundfontState;
class BuiltInFontUnpacking;
class QMainWindow;

class SoundfontChoice : public QObject {
    Q_OBJECT
public:
    using ShowBox = std::function<void(QMessageBox::Icon, const QString& title, const QString& text)>;

    // `fontLoaded` runs after a new font has become the one in use (its
    // volume is the player's to set); `showBox` tells the user.
    SoundfontChoice(Ui::TForm1& ui, QMainWindow& window, const AppPaths& paths, SoundfontState& soundfont,
                    const PreviewState& preview, ShowBox showBox, std::function<void()> fontLoaded);
    ~SoundfontChoice() override;

    // The font file the choice names; the built-in sound when the user's file
    // is gone, which the choice then shows.
    QString ChosenFontPath();
    void LoadSoundFont(const QString& path);
    // The "extract" run unpacks the built-in sound and ends the program.
    void PrepareDefaultFont();
    // The first start of a copy whose built-in sound is still packed unpacks
    // it once the window is on screen (about ten seconds for the full set),
    // with a word to the user meanwhile, and loads it when it is the choice.
    void UnpackPendingBuiltInFont();
    bool UnpackingBuiltInFont() const { return unpacking_ != nullptr; }
    // The window is closing: true while the unpacking runs, which then
    // closes the window itself when it has ended.
    bool HoldWindowClose();

    void builtInSoundChosen();
    void soundfontFileChosen();
    void browseClicked();

    TOpenDialog OpenDialog2;

private:
    void BuiltInFontUnpacked(bool unpacked);
    // The user's file is unusable: the built-in choice, with an empty, disabled path box.
    void FallBackToBuiltInChoice();

    Ui::TForm1& ui_;
    QMainWindow& window_;
    const AppPaths& paths_;
    SoundfontState& soundfont_;
    const PreviewState& preview_;
    ShowBox showBox_;
    std::function<void()> fontLoaded_;
    bool builtInFontPending_ = false;  // gm.snd is to be unpacked after the window shows
    std::unique_ptr<BuiltInFontUnpacking> unpacking_;  // while it runs
    bool closeAfterUnpacking_ = false;
};
