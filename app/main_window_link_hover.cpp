// The shared mouse handlers of the link-like labels.
#include <QLabel>

#include "app/widgets/link_label.h"
#include "app/main_window.h"

void TForm1::helpLinkEntered(QObject* Sender) {
    if (auto* label = qobject_cast<QLabel*>(Sender)) SetFontColor(label, TLinkLabel::Red());
}

void TForm1::helpLinkLeft(QObject* Sender) {
    if (auto* label = qobject_cast<QLabel*>(Sender)) SetFontColor(label, TLinkLabel::Navy());
}
