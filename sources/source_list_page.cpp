/*
 * Runs the files page: the constructor connects its buttons, check box, list header, list, tab
 * control and link to member handlers, each wrapped in Handled. New rows come only through
 * AddChosenFiles, which reads the open dialog's Files, so handed-over names are written there
 * first. KnownFiles mirrors the rows' full paths and decides which names are new; Remove and
 * Remove all rebuild or empty it. Check-box changes, by the user or by the bulk buttons, end in
 * UpdateConvertButton.
 */
#include "sources/source_list_page.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>

#include "app/handled.h"
#include "app/widgets/open_dialog.h"
#include "convert/batch_state.h"
#include "sources/midi_file_name.h"
#include "sources/midi_length.h"
#include "sources/source_list_state.h"
#include "ui_main_window.h"

namespace {

// Column 0 holds the check box and the file name, column 1 the formatted length, column 2 the full
// path, which removeClicked reads back into KnownFiles.
constexpr int LengthColumn = 1;
constexpr int PathColumn = 2;
constexpr int PathColumnWidth = 300;

// Does nothing on an empty list or when a row is already selected; otherwise row 0 becomes
// current, which can fire currentItemChanged and so refresh the Convert button.
void SelectFirstRowIfNone(QTreeWidget& list) {
    if (list.topLevelItemCount() > 0 && list.selectedItems().isEmpty()) list.setCurrentItem(list.topLevelItem(0));
}

}  // namespace

SourceListPage::SourceListPage(Ui::TForm1& ui, QWidget& window, SourceListState& sourceList,
                               TOpenDialog& openDialog, BatchState& batch,
                               std::function<bool()> destinationReady, std::function<void()> startBatch)
    : ui_(ui),
      window_(window),
      sourceList_(sourceList),
      openDialog_(openDialog),
      batch_(batch),
      destinationReady_(std::move(destinationReady)),
      startBatch_(std::move(startBatch)) {
    connect(ui.CheckBox3, &QCheckBox::toggled, this, Handled([this] { showPathClicked(); }));
    // Each button is paired with a pointer to its member handler; the lambda copies the pointer,
    // so each connection keeps calling its own member.
    for (auto [button, handler] : {std::pair{ui.BitBtn2, &SourceListPage::addFilesClicked},
                                   std::pair{ui.BitBtn3, &SourceListPage::removeClicked},
                                   std::pair{ui.BitBtn4, &SourceListPage::removeAllClicked},
                                   std::pair{ui.BitBtn5, &SourceListPage::checkAllClicked},
                                   std::pair{ui.BitBtn6, &SourceListPage::uncheckAllClicked},
                                   std::pair{ui.BitBtn7, &SourceListPage::invertClicked}})
        connect(button, &QPushButton::clicked, this, Handled([this, handler] { (this->*handler)(); }));
    // Header clicks must be enabled for sectionClicked to reach listColumnClicked.
    ui.ListView1->header()->setSectionsClickable(true);
    connect(ui.ListView1->header(), &QHeaderView::sectionClicked, this,
            Handled([this](int column) { listColumnClicked(column); }));
    connect(ui.ListView1, &QTreeWidget::itemChanged, this, Handled([this] { UpdateConvertButton(); }));
    connect(ui.ListView1, &QTreeWidget::currentItemChanged, this, Handled([this] { UpdateConvertButton(); }));
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, Handled([this](int page) { pageShown(page); }));
    connect(ui.Label25, &TLinkLabel::Click, this, Handled([this] { quickConvertLinkClicked(); }));
}

void SourceListPage::addFilesClicked() {
    openDialog_.Filter = QStringLiteral("MIDI files (mid/midi/rmi/kar)|*.mid;*.midi;*.rmi;*.kar");
    openDialog_.MultiSelect = true;
    // Open returns before the user answers and the callback runs later; on cancel only the
    // selection is made sure of, and no rows are added.
    openDialog_.Open(&window_, [this](bool chosen) {
        if (chosen)
            AddChosenFiles();
        else
            SelectFirstRowIfNone(*ui_.ListView1);
    });
}

void SourceListPage::AddChosenFiles() {
    // Rows are made whole and appended together: one insertion into the
    // list's model and one repaint, however many files there are.
    QList<QTreeWidgetItem*> rows;
    for (const QString& name : openDialog_.Files) {
        // Add returns false for a path the list already holds, so choosing /x/a.mid twice yields
        // one row.
        if (!sourceList_.KnownFiles.Add(name)) continue;
        auto* row = new QTreeWidgetItem;
        row->setCheckState(0, Qt::Unchecked);
        row->setText(0, QFileInfo(name).fileName());
        // The engine opens each file here, one after another; a file it cannot open shows --:--.
        row->setText(LengthColumn, FormatMs(MidiLengthMs(name)));
        row->setText(PathColumn, name);
        rows << row;
    }
    ui_.ListView1->addTopLevelItems(rows);
    SelectFirstRowIfNone(*ui_.ListView1);
}

// Only existing regular files with a MIDI extension pass, so a notes.txt is dropped; the rest go
// the same way as chosen files.
void SourceListPage::AddHandedOverFiles(const QStringList& names) {
    QStringList midiFiles;
    for (const QString& name : names)
        if (QFileInfo(name).isFile() && IsMidiFileName(name)) midiFiles << name;
    // Replaces the shared dialog's Files list, which AddChosenFiles reads.
    openDialog_.Files = midiFiles;
    AddChosenFiles();
}

// "Show path": the Path column stays in place; width 0 hides it.
void SourceListPage::showPathClicked() {
    ui_.ListView1->setColumnWidth(PathColumn, ui_.CheckBox3->isChecked() ? PathColumnWidth : 0);
}

// Remove: the checked rows go, whatever the selection; the paths of the rows
// that stay are all KnownFiles holds afterwards.
void SourceListPage::removeClicked() {
    // Emptying first and re-adding each surviving path leaves KnownFiles equal to the remaining
    // rows, so removed files can be added again.
    sourceList_.KnownFiles.Clear();
    // Walks from the end so that taking row i does not shift rows still to visit: with rows 0, 1,
    // 2 and 1, 2 checked, 2 goes, then 1, and 0 stays.
    for (int i = ui_.ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = ui_.ListView1->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            delete ui_.ListView1->takeTopLevelItem(i);
        else
            sourceList_.KnownFiles.Add(row->text(PathColumn));
    }
    // Taking rows out emits no itemChanged, so the button is refreshed here.
    UpdateConvertButton();
}

void SourceListPage::removeAllClicked() {
    // With KnownFiles empty, any file can be added again.
    sourceList_.KnownFiles.Clear();
    ui_.ListView1->clear();
    ui_.BitBtn11->click();  // stops a running preview
    UpdateConvertButton();
}

// The list's change notifications are held back during the walk and the
// Convert button is updated once at its end: the same outcome as updating
// after every row, without walking the list again for each of them.
void SourceListPage::SetEveryCheckBox(const std::function<Qt::CheckState(Qt::CheckState)>& newState) {
    {
        // The blocker ends with this inner block, so the update below runs with signals back on.
        const QSignalBlocker quiet(ui_.ListView1);
        for (int i = 0; i < ui_.ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = ui_.ListView1->topLevelItem(i);
            row->setCheckState(0, newState(row->checkState(0)));
        }
    }
    UpdateConvertButton();
}

void SourceListPage::checkAllClicked() {
    SetEveryCheckBox([](Qt::CheckState) { return Qt::Checked; });
}

void SourceListPage::uncheckAllClicked() {
    SetEveryCheckBox([](Qt::CheckState) { return Qt::Unchecked; });
}

void SourceListPage::invertClicked() {
    // Anything not Checked, a partly checked box included, becomes Checked.
    SetEveryCheckBox([](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void SourceListPage::UpdateConvertButton() {
    // Stops at the first checked row; an empty list, or one with nothing checked, disables the
    // button.
    for (int i = 0; i < ui_.ListView1->topLevelItemCount(); ++i) {
        if (ui_.ListView1->topLevelItem(i)->checkState(0) == Qt::Checked) {
            ui_.BitBtn9->setEnabled(true);
            return;
        }
    }
    ui_.BitBtn9->setEnabled(false);
}
