// The source list on the files page: removing rows, their check boxes, the
// Path column, and the Convert button that follows the check boxes.
#include <QHeaderView>
#include <QSignalBlocker>

#include "app/main_window.h"

namespace {
constexpr int PathColumn = 2;
constexpr int PathColumnWidth = 300;

// Sets every row's check box from its current state. The list's change
// notifications are held back during the walk and the Convert button is
// updated once at its end: the same outcome as updating after every row,
// without walking the list again for each of them.
template <typename NewState>
void SetEveryCheckBox(TForm1& form, NewState newState) {
    {
        const QSignalBlocker quiet(form.ListView1);
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = form.ListView1->topLevelItem(i);
            row->setCheckState(0, newState(row->checkState(0)));
        }
    }
    form.UpdateConvertButton();
}
}  // namespace

// "Show path": the Path column stays in place; width 0 hides it.
void TForm1::showPathClicked(QObject* /*Sender*/) {
    ListView1->setColumnWidth(PathColumn, CheckBox3->isChecked() ? PathColumnWidth : 0);
}

// Remove: the checked rows go, whatever the selection; the paths of the rows
// that stay are all KnownFiles holds afterwards.
void TForm1::removeClicked(QObject* /*Sender*/) {
    sourceList.KnownFiles.Clear();
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            delete ListView1->takeTopLevelItem(i);
        else
            sourceList.KnownFiles.Add(row->text(PathColumn));
    }
    UpdateConvertButton();
}

void TForm1::removeAllClicked(QObject* /*Sender*/) {
    sourceList.KnownFiles.Clear();
    ListView1->clear();
    BitBtn11->click();  // stops a running preview
    UpdateConvertButton();
}

void TForm1::checkAllClicked(QObject* /*Sender*/) {
    SetEveryCheckBox(*this, [](Qt::CheckState) { return Qt::Checked; });
}

void TForm1::uncheckAllClicked(QObject* /*Sender*/) {
    SetEveryCheckBox(*this, [](Qt::CheckState) { return Qt::Unchecked; });
}

void TForm1::invertClicked(QObject* /*Sender*/) {
    SetEveryCheckBox(*this, [](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void TForm1::listRowChanged(QObject* /*Sender*/, QTreeWidgetItem* /*Item*/) { UpdateConvertButton(); }

// Convert can be pressed exactly when at least one row is checked.
void TForm1::UpdateConvertButton() {
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked) {
            BitBtn9->setEnabled(true);
            return;
        }
    }
    BitBtn9->setEnabled(false);
}
