// The files page: the source list with its buttons, check boxes, column sort
// and Path column; files handed over from outside; and files dropped from
// the file manager, which join the list on the files page or are converted
// at once when they fall on a Quick Convert panel.
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

namespace Ui {
class TForm1;
}
struct BatchState;
struct SourceListState;
class QWidget;
class QTreeWidgetItem;
class TOpenDialog;

class SourceListPage : public QObject {
    Q_OBJECT
public:
    // `openDialog` is shared with the developer page. A drop on a Quick
    // Convert panel fills `batch` and runs `startBatch` when
    // `destinationReady` (which tells the user what is wrong) agrees.
    SourceListPage(Ui::TForm1& ui, QWidget& window, SourceListState& sourceList, TOpenDialog& openDialog,
                   BatchState& batch, std::function<bool()> destinationReady,
                   std::function<void()> startBatch);

    // The files in the open dialog's Files as new rows of the list.
    void AddChosenFiles();
    // Names from outside (the command line, a second copy of the program):
    // existing MIDI files join the list as a drop on the files page does.
    void AddHandedOverFiles(const QStringList& names);
    // Dropped local files at a point on the screen: they join the list on the
    // files page, or are converted to the format of the panel they fell on.
    void DropFiles(const QStringList& names, const QPoint& globalPosition);
    // Convert can be pressed exactly when at least one row is checked.
    void UpdateConvertButton();

    void showPathClicked();
    void addFilesClicked();
    void removeClicked();
    void removeAllClicked();
    void checkAllClicked();
    void uncheckAllClicked();
    void invertClicked();
    void listColumnClicked(int column);
    void pageShown(int page);
    void quickConvertLinkClicked();

private:
    // Sets every row's check box to `newState` of its current state.
    void SetEveryCheckBox(const std::function<Qt::CheckState(Qt::CheckState)>& newState);

    Ui::TForm1& ui_;
    QWidget& window_;
    SourceListState& sourceList_;
    TOpenDialog& openDialog_;
    BatchState& batch_;
    std::function<bool()> destinationReady_;
    std::function<void()> startBatch_;
};
