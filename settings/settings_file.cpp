// The settings file settings.dat beside the program.
#include "app/main_window.h"

void TForm1::LoadSettings() {
    // Restoring the controls from settings.dat is not built yet.
}

void TForm1::SaveSettings() {
    // Writing settings.dat is not built yet.
}
