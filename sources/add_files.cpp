// Adding files to the source list: from the open dialog, or from a list
// handed over by a drop, the command line or a second copy of the program.
#include <QFileInfo>

#include "app/main_window.h"
#include "sources/midi_file_name.h"

namespace {

constexpr int LengthColumn = 1;
constexpr int PathColumn = 2;

void SelectFirstRowIfNone(QTreeWidget& list) {
    if (list.topLevelItemCount() > 0 && list.selectedItems().isEmpty()) list.setCurrentItem(list.topLevelItem(0));
}

}  // namespace

void TForm1::addFilesClicked(QObject* Sender) {
    if (Sender == ListView1) return AddChosenFiles();
    OpenDialog1.Filter = QStringLiteral("MIDI files (mid/midi/rmi/kar)|*.mid;*.midi;*.rmi;*.kar");
    OpenDialog1.MultiSelect = true;
    OpenDialog1.Open(this, [this](bool chosen) {
        if (chosen)
            AddChosenFiles();
        else
            SelectFirstRowIfNone(*ListView1);
    });
}

void TForm1::AddChosenFiles() {
    // Rows are made whole and appended together: one insertion into the
    // list's model and one repaint, however many files there are.
    QList<QTreeWidgetItem*> rows;
    for (const QString& name : OpenDialog1.Files) {
        if (!sourceList.KnownFiles.Add(name)) continue;
        auto* row = new QTreeWidgetItem;
        row->setCheckState(0, Qt::Unchecked);
        row->setText(0, QFileInfo(name).fileName());
        row->setText(LengthColumn, FormatMs(MidiLengthMs(name)));
        row->setText(PathColumn, name);
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    SelectFirstRowIfNone(*ListView1);
}

void TForm1::AddHandedOverFiles(const QStringList& names) {
    QStringList midiFiles;
    for (const QString& name : names)
        if (QFileInfo(name).isFile() && IsMidiFileName(name)) midiFiles << name;
    OpenDialog1.Files = midiFiles;
    addFilesClicked(ListView1);
}
