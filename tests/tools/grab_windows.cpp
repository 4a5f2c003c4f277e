// Saves a picture of every page of the main window and of the other three
// windows, as the program lays them out, for looking at the design:
//   grab_windows OUTPUT_FOLDER
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "ui/about_window.h"
#include "ui/help/help_manager.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tonvale Midi to Audio Converter"));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));

    // A program folder of its own: the close writes settings.dat there,
    // not beside the tests, which would then start from it.
    QTemporaryDir programFolder;
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    auto form = std::make_unique<TForm1>(programFolder.path(), *helpSystem);
    form->show();
    QTimer::singleShot(300, [&] {
        for (int page = 0; page < form->PageControl1->count(); ++page) {
            form->PageControl1->setCurrentIndex(page);
            form->grab().save(out.filePath(QStringLiteral("main_page%1.png").arg(page)));
        }
        form->Form2->grab().save(out.filePath(QStringLiteral("overwrite_prompt.png")));
        form->Form3->grab().save(out.filePath(QStringLiteral("progress_window.png")));
        form->Form4->grab().save(out.filePath(QStringLiteral("about_window.png")));
        form->close();
        app.quit();
    });
    app.exec();
    form.reset();
    return 0;
}
