// The destination of each source file of a batch, as the destination page says.
#include "app/main_window.h"

QString TForm1::MakeOutputPath(const QString& sourcePath) {
    return destinationPage->OutputPathFor(sourcePath, batch.TargetFormat);
}
