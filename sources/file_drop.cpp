// Files dropped from the file manager: on the files page they join the list;
// on a Quick Convert panel they are converted at once, to the panel's format.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <typeinfo>

#include "app/handled.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/widgets/panel.h"
#include "sources/midi_file_name.h"

namespace {
constexpr int FilesPage = 0;
constexpr int QuickConvertPage = 4;
}  // namespace

void TForm1::WMDropFiles(const QStringList& names, const QPoint& globalPosition) {
    OpenDialog1.Files.clear();
    batch.ConvertQueue.Clear();
    batch.TargetFormat.clear();

    // Labels are not drop targets of their own: a drop on one is a drop on
    // what holds it. Only the exact panel class names a format.
    QWidget* target = childAt(mapFromGlobal(globalPosition));
    while (target && qobject_cast<QLabel*>(target)) target = target->parentWidget();
    if (target && typeid(*target) == typeid(TPanel)) batch.TargetFormat = static_cast<TPanel*>(target)->caption();

    for (const QString& name : names) {
        if (!QFileInfo(name).isFile() || !IsMidiFileName(name)) continue;
        OpenDialog1.Files << name;
        batch.ConvertQueue.Add(name);
    }

    if (PageControl1->currentIndex() == FilesPage) addFilesClicked(ListView1);
    if (PageControl1->currentIndex() == QuickConvertPage && !batch.TargetFormat.isEmpty()) {
        if (batch.ConvertQueue.IsEmpty()) return;
        // Without a folder the outputs would be named from the file system's
        // root; the Convert button refuses that case with this box too.
        if (RadioButton2->isChecked() && !QFileInfo(Edit1->text()).isDir()) {
            ShowBox(QMessageBox::NoIcon, QStringLiteral("Warning!"),
                    QStringLiteral("Please choose destination folder!"));
            return;
        }
        BitBtn11->click();  // the conversion takes the preview's stream
        StartBatch();
    }
}

void TForm1::filesPageShown(QObject* /*Sender*/) { setAcceptDrops(true); }

void TForm1::formatPageShown(QObject* /*Sender*/) { setAcceptDrops(false); }

void TForm1::destinationPageShown(QObject* /*Sender*/) { setAcceptDrops(false); }

void TForm1::quickConvertPageShown(QObject* /*Sender*/) {
    setAcceptDrops(true);
    batch.TargetFormat.clear();
}

void TForm1::quickConvertLinkClicked(QObject* /*Sender*/) { PageControl1->setCurrentIndex(QuickConvertPage); }

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    // Only files of this machine: a web address is not a file to convert.
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names << url.toLocalFile();
    event->acceptProposedAction();
    const QPoint at = mapToGlobal(event->position().toPoint());
    Handled([&] { WMDropFiles(names, at); })();
}
