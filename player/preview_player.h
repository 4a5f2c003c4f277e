// The preview player: Play/Pause, Stop, the position bar and its one-second
// tick, at the tempo and key of the controls beside it (TempoKeyVolume).
// The Play button's caption is the player's state. The bar is not driven by
// the stream: the tick moves it, and the stream follows the bar only at
// Play, at Stop and when the user moves it.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TForm1;
}
struct AppPaths;
struct PreviewState;
class InstrumentPreload;
class QLabel;
class QTimer;
class QTreeWidgetItem;
class TempoKeyVolume;

class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    // The status bar's panels: position, tempo, file name.
    using StatusPanels = std::array<QLabel*, 3>;

    PreviewPlayer(Ui::TForm1& ui, QTimer& tick, StatusPanels panels, const AppPaths& paths, PreviewState& preview,
                  const TempoKeyVolume& tempoKey);
    ~PreviewPlayer() override;

    // Runs when a file has been loaded into the player, with its path.
    void SetOnLoaded(std::function<void(const QString& path)> loaded) { loaded_ = std::move(loaded); }

    // Loads a file into the player without starting it.
    void LoadPreview(const QString& path);
    // Starts reading the instruments of the row selected, ahead of its Play.
    void PreloadInstruments(const QTreeWidgetItem* row);
    // Stops reading ahead; waits for the file in progress.
    void StopPreloading();
    // The position bar's maximum for MainStream at the current tempo, in
    // whole seconds; negative when the stream's length cannot be read.
    int32_t ScaledLengthSeconds();
    // Status panel 0 for the position bar: "01:05 / 03:20".
    QString PositionText();
    // What the preview's stream plays each tempo times: set from the tempo
    // bar (TempoChanged), or through SetStreamTempo.
    float TempoFactor() const { return tempoFactor_; }
    // The tempo bar has moved: the stream plays at `factor` and the position
    // bar goes to the same place in the new time scale.
    void TempoChanged(float factor);
    // Scales the stream's tempo and the length shown, leaving the tempo bar,
    // its label and the position bar as they are.
    void SetStreamTempo(float factor);
    // The engine reported the end of `stream`, some time ago.
    void StreamEnded(uint32_t stream);

    void playClicked();
    void stopClicked();
    void listRowDoubleClicked();
    void playerTicked();
    void positionBarMoved();

private:
    Ui::TForm1& ui_;
    QTimer& tick_;
    StatusPanels panels_;
    const AppPaths& paths_;
    PreviewState& preview_;
    const TempoKeyVolume& tempoKey_;
    std::function<void(const QString&)> loaded_;
    float tempoFactor_ = 1.0f;
    // Stopped before the engine is; made at the first selection.
    std::unique_ptr<InstrumentPreload> instrumentPreload_;
};
