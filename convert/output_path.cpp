// The destination of each source file of a batch, as the destination page says.
#include "app/main_window.h"
#include "convert/job/output_naming.h"

QString TForm1::MakeOutputPath(const QString& sourcePath) {
    return OutputPath(sourcePath, RadioButton1->isChecked() ? QString() : Edit1->text(), batch.TargetFormat);
}
