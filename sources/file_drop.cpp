// Files dropped from the file manager: on the files page they join the list;
// on a Quick Convert panel they are converted at once, to the panel's format.
#include <QFileInfo>
#include <QLabel>
#include <typeinfo>

#include "app/widgets/open_dialog.h"
#include "app/widgets/panel.h"
#include "convert/batch_state.h"
#include "sources/midi_file_name.h"
#include "sources/source_list_page.h"
#include "ui_main_window.h"

namespace {
constexpr int kFilesPage = 0;
constexpr int kFormatPage = 1;
constexpr int kDestinationPage = 2;
constexpr int kQuickConvertPage = 4;
}  // namespace

void SourceListPage::DropFiles(const QStringList& names, const QPoint& globalPosition) {
    openDialog_.Files.clear();
    batch_.ConvertQueue.Clear();
    batch_.TargetFormat.clear();

    // Labels are not drop targets of their own: a drop on one is a drop on
    // what holds it. Only the exact panel class names a format.
    QWidget* target = window_.childAt(window_.mapFromGlobal(globalPosition));
    while (target && qobject_cast<QLabel*>(target)) target = target->parentWidget();
    if (target && typeid(*target) == typeid(TPanel)) batch_.TargetFormat = static_cast<TPanel*>(target)->caption();

    for (const QString& name : names) {
        if (!QFileInfo(name).isFile() || !IsMidiFileName(name)) continue;
        openDialog_.Files << name;
        batch_.ConvertQueue.Add(name);
    }

    if (ui_.PageControl1->currentIndex() == kFilesPage) AddChosenFiles();
    if (ui_.PageControl1->currentIndex() == kQuickConvertPage && !batch_.TargetFormat.isEmpty()) {
        if (batch_.ConvertQueue.IsEmpty() || !destinationReady_()) return;
        ui_.BitBtn11->click();  // the conversion takes the preview's stream
        startBatch_();
    }
}

// The files page and the Quick Convert page take drops; the developer page
// leaves the window as it was.
void SourceListPage::pageShown(int page) {
    switch (page) {
    case kFilesPage: window_.setAcceptDrops(true); break;
    case kFormatPage:
    case kDestinationPage: window_.setAcceptDrops(false); break;
    case kQuickConvertPage:
        window_.setAcceptDrops(true);
        batch_.TargetFormat.clear();
        break;
    default: break;
    }
}

void SourceListPage::quickConvertLinkClicked() { ui_.PageControl1->setCurrentIndex(kQuickConvertPage); }
