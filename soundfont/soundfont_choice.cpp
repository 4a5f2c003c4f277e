// The choice of soundfont and loading it into the engine.
#include "app/main_window.h"

void TForm1::GetSoundFontPath(QString& path) {
    // Choosing between gm.snd and the user's soundfont file is not built yet.
    path.clear();
}

void TForm1::LoadSoundFont(const QString& /*path*/) {
    // Loading a soundfont into the engine is not built yet.
}

void TForm1::PrepareDefaultFont() {
    // The "extract" run that unpacks gm.dat into gm.snd is not built yet.
}
