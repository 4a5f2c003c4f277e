// Which control event runs which handler. Qt's signals stand in for the
// toolkit's side effects: `toggled` for check boxes (user or code),
// `activated` for lists (the user only), `valueChanged` for track bars.
#include <QHeaderView>
#include <QTimer>

#include "app/handled.h"
#include "app/main_window.h"

void TForm1::ConnectHandlers() {
    connect(CheckBox3, &QCheckBox::toggled, this, Handled([this] { showPathClicked(CheckBox3); }));

    // Source list and batch.
    for (auto [button, handler] :
         {std::pair{BitBtn2, &TForm1::addFilesClicked}, std::pair{BitBtn3, &TForm1::removeClicked},
          std::pair{BitBtn4, &TForm1::removeAllClicked}, std::pair{BitBtn5, &TForm1::checkAllClicked},
          std::pair{BitBtn6, &TForm1::uncheckAllClicked}, std::pair{BitBtn7, &TForm1::invertClicked},
          std::pair{BitBtn9, &TForm1::convertClicked}, std::pair{BitBtn1, &TForm1::browseDestinationClicked}})
        connect(button, &QPushButton::clicked, this, Handled([this, button, handler] { (this->*handler)(button); }));
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            Handled([this](int column) { listColumnClicked(ListView1, column); }));
    connect(ListView1, &QTreeWidget::itemChanged, this, Handled([this](QTreeWidgetItem* row) { listRowChanged(ListView1, row); }));
    connect(ListView1, &QTreeWidget::currentItemChanged, this, Handled([this](QTreeWidgetItem* row) {
        listRowChanged(ListView1, row);
        PreloadInstruments(row);
    }));
    connect(RadioButton1, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) sameFolderChosen(RadioButton1); }));
    connect(RadioButton2, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) otherFolderChosen(RadioButton2); }));

    // A radio button runs its handler when it is turned on, not off.
    connect(RadioButton7, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) builtInSoundChosen(RadioButton7); }));
    connect(RadioButton8, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) soundfontFileChosen(RadioButton8); }));
    connect(BitBtn8, &QPushButton::clicked, this, Handled([this] { browseSoundfontClicked(BitBtn8); }));
    // Output format settings: a list's change and close-up run the same handler.
    for (auto [list, handler] :
         {std::pair{ComboBox5, &TForm1::mp3RateChosen}, std::pair{ComboBox6, &TForm1::mp3BitrateChosen},
          std::pair{ComboBox7, &TForm1::wmaRateChosen}}) {
        connect(list, &TComboBox::activated, this, Handled([this, list, handler] { (this->*handler)(list); }));
        connect(list, &TComboBox::CloseUp, this, Handled([this, list, handler] { (this->*handler)(list); }));
    }
    connect(RadioButton5, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) wmaStereoChosen(RadioButton5); }));
    connect(RadioButton6, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) wmaMonoChosen(RadioButton6); }));
    connect(Label19, &TLinkLabel::Click, this, Handled([this] { resetAllClicked(Label19); }));
    connect(ThinTrackBar3, &TThinTrackBar::valueChanged, this, Handled([this] { oggQualityMoved(ThinTrackBar3); }));

    // Developer page.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, Handled([this] { developerTransposeMoved(ScrollBar1); }));
    connect(Edit4, &QLineEdit::textChanged, this, Handled([this] { developerQualityEdited(Edit4); }));

    connect(btnOpen, &QPushButton::clicked, this, Handled([this] { developerOpenClicked(btnOpen); }));
    connect(Button1, &QPushButton::clicked, this, Handled([this] { developerExportClicked(Button1); }));
    connect(Button4, &QPushButton::clicked, this, Handled([this] { developerPlayClicked(Button4); }));
    connect(Button5, &QPushButton::clicked, this, Handled([this] { developerStopClicked(Button5); }));
    connect(Button6, &QPushButton::clicked, this, Handled([this] { developerTempoClicked(Button6); }));
    connect(ScrollBar2, &QScrollBar::valueChanged, this, Handled([this] { developerTempoMoved(ScrollBar2); }));
    connect(Button8, &QPushButton::clicked, this, Handled([this] { developerQuickConvertClicked(Button8); }));

    // Preview player.
    connect(BitBtn10, &QPushButton::clicked, this, Handled([this] { playClicked(BitBtn10); }));
    connect(BitBtn11, &QPushButton::clicked, this, Handled([this] { stopClicked(BitBtn11); }));
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, Handled([this] { listRowDoubleClicked(ListView1); }));
    connect(Timer1, &QTimer::timeout, this, Handled([this] { playerTicked(Timer1); }));
    connect(ThinTrackBar1, &TThinTrackBar::valueChanged, this, Handled([this] { positionBarMoved(ThinTrackBar1); }));

    // Tempo, key and volume.
    connect(ThinTrackBar2, &TThinTrackBar::valueChanged, this, Handled([this] { tempoBarMoved(ThinTrackBar2); }));
    connect(ComboBox4, &TComboBox::activated, this, Handled([this] { keyChosen(ComboBox4); }));
    connect(ComboBox4, &TComboBox::CloseUp, this, Handled([this] { keyListClosed(ComboBox4); }));
    connect(Label1, &TLinkLabel::Click, this, Handled([this] { tempoLinkClicked(Label1); }));
    connect(Label9, &TLinkLabel::Click, this, Handled([this] { keyLinkClicked(Label9); }));
    connect(Label27, &TLinkLabel::Click, this, Handled([this] { volumeLinkClicked(Label27); }));
    connect(ThinTrackBar4, &TThinTrackBar::valueChanged, this, Handled([this] { volumeBarMoved(ThinTrackBar4); }));

    connect(Label6, &TLinkLabel::Click, this, Handled([this] { helpClicked(Label6); }));
    connect(Label25, &TLinkLabel::Click, this, Handled([this] { quickConvertLinkClicked(Label25); }));
    // The pages' show handlers; the developer page has none.
    connect(PageControl1, &QTabWidget::currentChanged, this, Handled([this](int page) {
        switch (page) {
        case 0: filesPageShown(TabSheet2); break;
        case 1: formatPageShown(TabSheet3); break;
        case 2: destinationPageShown(TabSheet4); break;
        case 4: quickConvertPageShown(TabSheet5); break;
        default: break;
        }
    }));
    connect(Label10, &TLinkLabel::Click, this, Handled([this] { aboutClicked(Label10); }));

    for (TLinkLabel* link : {Label6, Label10, Label25, Label19, Label1, Label9, Label27}) {
        connect(link, &TLinkLabel::MouseEnter, this, Handled([this, link] { helpLinkEntered(link); }));
        connect(link, &TLinkLabel::MouseLeave, this, Handled([this, link] { helpLinkLeft(link); }));
    }
}
