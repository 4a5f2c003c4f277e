// Which control event runs which handler. Qt's signals stand in for the
// toolkit's side effects: `toggled` for check boxes (user or code),
// `activated` for lists (the user only), `valueChanged` for track bars.
#include "app/main_window.h"

void TForm1::ConnectHandlers() {
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(CheckBox3); });

    // A radio button runs its handler when it is turned on, not off.
    connect(RadioButton7, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton7Click(RadioButton7); });
    connect(RadioButton8, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton8Click(RadioButton8); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(BitBtn8); });
    connect(ThinTrackBar4, &TThinTrackBar::valueChanged, this, [this] { ThinTrackBar4Change(ThinTrackBar4); });

    for (TLinkLabel* link : {Label6, Label10, Label25, Label19, Label1, Label9, Label27}) {
        connect(link, &TLinkLabel::MouseEnter, this, [this, link] { Label6MouseEnter(link); });
        connect(link, &TLinkLabel::MouseLeave, this, [this, link] { Label6MouseLeave(link); });
    }
}
