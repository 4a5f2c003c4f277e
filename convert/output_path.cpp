// The destination of each source file of a batch.
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/text/string_manager.h"

QString TForm1::MakeOutputPath(const QString& sourcePath) {
    const QString extension = QLatin1Char('.') + TargetFormat.toLower();
    const qsizetype slash = sourcePath.lastIndexOf(QLatin1Char('/'));
    // The old extension is cut from the file name only: in /music/my.dir/song
    // the dot belongs to a folder.
    const QString stem = StringManager.BeforeLast(QStringLiteral("."), sourcePath.mid(slash + 1));
    if (RadioButton1->isChecked()) return sourcePath.left(slash + 1) + stem + extension;
    QString folder = Edit1->text();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + stem + extension;
}
