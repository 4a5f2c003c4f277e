// The Convert button and the start of a batch, and the batch the window
// runs: its jobs made from the window's settings, its overwrite question
// answered by the overwrite prompt.
#include "app/main_window.h"
#include "app/message_box.h"
#include "convert/batch/conversion_batch.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"

namespace {
constexpr int PathColumn = 2;
}

void TForm1::convertClicked(QObject* /*Sender*/) {
    if (!DestinationReady()) return;
    QueueCheckedFiles();
    batch.TargetFormat = ComboBox1->currentText();
    if (!batch.ConvertQueue.IsEmpty()) {
        BitBtn11->click();  // stops a running preview
        StartBatch();
    }
}

bool TForm1::DestinationReady() {
    if (!destinationPage->FolderMissing()) return true;
    ShowBox(QMessageBox::NoIcon, QStringLiteral("Warning!"), QStringLiteral("Please choose destination folder!"));
    return false;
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
    setEnabled(false);
    Form3->Open({batch.ConvertQueue.Strings(), destinationPage->OutputFolder(), batch.TargetFormat,
                 CheckBox1->isChecked()});
}

std::unique_ptr<ConversionBatch> TForm1::MakeBatch() {
    auto makeJob = [this](const QString& source, const QString& destination, const QString& formatName) {
        return MakeConversionJob(destination, source, formatName);
    };
    auto askOverwrite = [this](const QString& destination, ConversionBatch::Answer answer) {
        Form2->Ask(QFileInfo(destination).fileName(), [answer = std::move(answer)](int button) {
            // The prompt's buttons, in the order of the answers.
            answer(static_cast<OverwriteAnswer>(button));
        });
    };
    return std::make_unique<ConversionBatch>(makeJob, askOverwrite);
}
