/*
 * Posts a stream's end to the player's own thread as a queued call, so StreamEnded runs there with
 * the ended handle.
 */
#include "player/preview_end_sync.h"

#include <QMetaObject>

#include "app/handled.h"
#include "player/preview_player.h"

void PreviewEndSync(uint32_t /*sync*/, uint32_t channel, uint32_t /*data*/, void* user) {
    auto* player = static_cast<PreviewPlayer*>(user);
    if (!player) return;
    QMetaObject::invokeMethod(player, Handled([player, channel] { player->StreamEnded(channel); }),
                              Qt::QueuedConnection);
}
