// Handlers of the developer page that other parts of the program rely on
// whether the page is shown or not: the transpose scroll bar, which applies
// the key list to MainStream, and the Ogg quality text.
#include "app/main_window.h"
#include "app/text/whole_number.h"

void TForm1::developerTransposeMoved(QObject* /*Sender*/) {
    Label2->setText(QString::number(ScrollBar1->value()));
    // The key always comes from the key list; the bar's own position only shows.
    SendKey(preview.MainStream);
}

void TForm1::developerQualityEdited(QObject* /*Sender*/) {
    // The bar clamps the number to -1..10 and writes its position back.
    ThinTrackBar3->setValue(WholeNumber(Edit4->text()));
}
