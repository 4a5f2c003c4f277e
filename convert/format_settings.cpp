// The output format settings page.
#include "app/main_window.h"

void TForm1::ComboBox5Change(QObject* /*Sender*/) {
    // Filling the MP3 bitrate list for the MP3 sample rate is not built yet.
}

void TForm1::ComboBox7Change(QObject* /*Sender*/) {
    // The WMA sample-rate rule and the WMA bitrate list are not built yet.
}
