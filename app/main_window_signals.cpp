// The controllers of the pages and subsystems, each connecting its own
// controls, and the window's own connections. Qt's signals stand in for the
// toolkit's side effects: `toggled` for check boxes (user or code),
// `activated` for lists (the user only), `valueChanged` for track bars.
#include <QTimer>

#include "app/handled.h"
#include "app/main_window.h"

void TForm1::ConnectHandlers() {
    auto showBox = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        ShowBox(icon, title, text);
    };
    // The list's row changes reach the Convert button before the player's read-ahead.
    sourceListPage = std::make_unique<SourceListPage>(
        *this, *this, sourceList, OpenDialog1, batch, [this] { return DestinationReady(); },
        [this] { StartBatch(); });
    tempoKeyVolume = std::make_unique<TempoKeyVolume>(*this, preview, soundfont);
    player = std::make_unique<PreviewPlayer>(
        *this, *Timer1, PreviewPlayer::StatusPanels{statusPanels_[0], statusPanels_[1], statusPanels_[2]}, paths,
        preview, *tempoKeyVolume);
    tempoKeyVolume->SetOnTempoChanged([this](float factor) { player->TempoChanged(factor); });
    destinationPage = std::make_unique<DestinationPage>(*RadioButton1, *RadioButton2, *Edit1, *BitBtn1);
    // A new font plays at the volume the player's bar shows.
    soundfontChoice = std::make_unique<SoundfontChoice>(*this, *this, paths, soundfont, preview, showBox,
                                                        [this] { tempoKeyVolume->volumeBarMoved(); });
    formatPage = std::make_unique<FormatPage>(*this);
    developerPage = std::make_unique<DeveloperPage>(
        *this, *this, paths, preview, developer, OpenDialog1, *player, *tempoKeyVolume,
        [this](const QString& message) { ShowError(message); },
        [this](const QString& source, const QString& formatName) { ExportToProgramFolder(source, formatName); });
    player->SetOnLoaded([this](const QString& path) { developerPage->PreviewLoaded(path); });

    connect(BitBtn9, &QPushButton::clicked, this, Handled([this] { convertClicked(BitBtn9); }));

    for (TLinkLabel* link : {Label6, Label10, Label25, Label19, Label1, Label9, Label27}) {
        connect(link, &TLinkLabel::MouseEnter, this, Handled([this, link] { helpLinkEntered(link); }));
        connect(link, &TLinkLabel::MouseLeave, this, Handled([this, link] { helpLinkLeft(link); }));
    }
}
