// The developer page's export: the file last chosen in the open dialog,
// converted in the format of the files page into the program's folder.
#include "app/main_window.h"
#include "convert/conversion_failure.h"
#include "convert/job/output_naming.h"

void TForm1::ExportToProgramFolder(const QString& source, const QString& formatName) {
    batch.TargetFormat = formatName;
    // Runs on while the window stays usable; a failure takes the road of
    // any handler's error, as it would have had it arisen here.
    const QString destination = OutputPath(source, paths.AppDir, batch.TargetFormat);
    ConvertFile(destination, source, batch.TargetFormat, [this](const QString& failure) {
        if (!failure.isEmpty()) applicationException(this, std::make_exception_ptr(ConversionFailure(failure)));
    });
}
