// The tempo, key and volume controls beside the player, and their resets.
// Tempo and key act on the preview's stream at once; a conversion reads the
// same two controls. The volume belongs to the soundfont, so it reaches both too.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

namespace Ui {
class TForm1;
}
struct PreviewState;
struct SoundfontState;

class TempoKeyVolume : public QObject {
    Q_OBJECT
public:
    TempoKeyVolume(Ui::TForm1& ui, const PreviewState& preview, const SoundfontState& soundfont);

    // Runs with the tempo bar's factor whenever the bar moves.
    void SetOnTempoChanged(std::function<void(float factor)> changed) { tempoChanged_ = std::move(changed); }
    // The factor the tempo bar sets: each tempo of the song times this.
    float TempoFactor() const;
    // Sends the key list's choice to all 16 MIDI channels of `stream`.
    void SendKey(uint32_t stream) const;

    void tempoBarMoved();
    void keyChosen();
    void keyListClosed();
    void tempoLinkClicked();
    void keyLinkClicked();
    void volumeLinkClicked();
    // Sets the font in use to the volume bar's level.
    void volumeBarMoved();

private:
    Ui::TForm1& ui_;
    const PreviewState& preview_;
    const SoundfontState& soundfont_;
    std::function<void(float)> tempoChanged_;
};
