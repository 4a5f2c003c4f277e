// The Convert button and the start of a batch.
#include <QFileInfo>

#include "app/main_window.h"
#include "app/message_box.h"
#include "convert/progress_window.h"

namespace {
constexpr int PathColumn = 2;
}

void TForm1::convertClicked(QObject* /*Sender*/) {
    if (RadioButton2->isChecked() && !QFileInfo(Edit1->text()).isDir()) {
        ShowBox(QMessageBox::NoIcon, QStringLiteral("Warning!"),
                QStringLiteral("Please choose destination folder!"));
        return;
    }
    QueueCheckedFiles();
    batch.TargetFormat = ComboBox1->currentText();
    if (!batch.ConvertQueue.IsEmpty()) {
        BitBtn11->click();  // stops a running preview
        StartBatch();
    }
}

// The queue keeps its own order: the batch runs by path, not by row.
void TForm1::QueueCheckedFiles() {
    batch.ConvertQueue.Clear();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked) batch.ConvertQueue.Add(row->text(PathColumn));
    }
}

void TForm1::StartBatch() {
    if (batch.ConvertQueue.IsEmpty()) return;
    // A Cancel that ended an earlier batch is not this one's.
    batch.CancelRequested = 0;
    setEnabled(false);
    Form3->show();
}
