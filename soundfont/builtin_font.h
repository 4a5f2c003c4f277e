// The built-in sound: gm.dat, the packed soundfont that ships in the program
// folder, and gm.snd, its unpacked form that the engine loads. gm.snd is
// unpacked beside gm.dat when that folder can be written; an installed
// copy's folder cannot, and then the user's data folder
// ($XDG_DATA_HOME/tonvale/) holds it.
#pragma once

#include <QString>

// The gm.snd to load: the program folder's, else the user's; the program
// folder's name when neither exists. `programFolder` ends in a separator.
QString BuiltInFontFile(const QString& programFolder);

// Unpacks gm.dat into gm.snd where it belongs; the file appears only when
// complete. False, with the reason on standard error, when gm.dat is missing
// or cannot be unpacked.
bool UnpackBuiltInFont(const QString& programFolder);
