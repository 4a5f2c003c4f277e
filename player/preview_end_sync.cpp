#include "player/preview_end_sync.h"

#include <QMetaObject>
#include <QTimer>

#include "app/handled.h"
#include "app/main_window.h"
#include "engine/audio_engine.h"

namespace {

// On the user-interface thread, some time after the end. Meanwhile the user
// may have stopped, reloaded or replayed, or a conversion may have taken
// the preview's stream: the end then no longer concerns the player.
void StopAtEnd(TForm1& form, uint32_t stream) {
    if (stream != form.preview.MainStream) return;
    if (BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING) return;
    const bool alreadyStopped = !form.Timer1->isActive() && form.ThinTrackBar1->value() == 0;
    if (alreadyStopped) return;
    form.stopClicked(form.BitBtn11);
}

}  // namespace

void PreviewEndSync(uint32_t /*sync*/, uint32_t channel, uint32_t /*data*/, void* user) {
    auto* form = static_cast<TForm1*>(user);
    if (!form) return;
    QMetaObject::invokeMethod(form, Handled([form, channel] { StopAtEnd(*form, channel); }), Qt::QueuedConnection);
}
