// The tempo, key and volume controls beside the player.
#include "app/main_window.h"

void TForm1::ThinTrackBar4Change(QObject* /*Sender*/) {
    // Applying the volume bar to the current soundfont is not built yet.
}
