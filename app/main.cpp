// Process entry: one running copy, the application object and its title,
// the main window (which owns the other three), the message loop. Files
// named on the command line join the source list, of this copy or of the one
// already running; the convert command (cli/) runs on its own, with no window.
#include <QAccessible>
#include <QTimer>
#include <memory>

#include "app/application.h"
#include "app/file_hand_over.h"
#include "app/handled.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "app/work_folder.h"
#include "cli/convert_command.h"
#include "engine/engine_loader.h"
#include "ui/help/html_help_unit.h"

int main(int argc, char** argv) {
    // A script's conversion runs whether or not the window is open, and
    // never hands its files to it; it needs no display.
    if (IsConvertCommand(argc, argv)) return RunConvertCommand(argc, argv);
    if (AnswerUsageQuestion(argc, argv)) return 0;
    const QString instanceName = QStringLiteral("29lufbctrnxgrhyc");
    const QString handOverSocket = SingleInstanceGuard::HandOverSocketPath(instanceName);
    // A second copy ends at once, before it has shown anything; its files go
    // to the running copy.
    SingleInstanceGuard instance(instanceName);
    if (instance.AnotherInstanceRuns()) {
        QCoreApplication core(argc, argv);
        const QStringList files = FileArguments(QCoreApplication::arguments());
        if (!files.isEmpty()) HandOverFiles(handOverSocket, files);
        return 0;
    }

    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tonvale Midi to Audio Converter"));
    // The program ends when the main window closes, whatever else is open.
    TApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = TApplication::arguments();
    TApplication::SetUnattended((arguments.size() > 1 && arguments[1] == QLatin1String("extract")) ||
                                TApplication::platformName() == QLatin1String("offscreen"));

    // A signal ends the program as closing its window does; set up before
    // the engine starts, so that nothing else takes the signals.
    // Before the window is up, a box of the start-up may be waiting: the
    // program then ends without showing its window.
    std::unique_ptr<TForm1> mainWindow;
    OnTerminationSignal(&app, [&mainWindow] {
        if (mainWindow && mainWindow->isVisible())
            mainWindow->close();
        else
            TApplication::Terminate(0);
    });
    // Listening before the windows exist: a second copy started meanwhile waits in the queue.
    FileHandOverServer handOver(handOverSocket);

    // What runs killed or crashed left in the temporary folder goes before
    // this run makes its own working folder.
    RemoveEndedWorkFolders();

    // Help is ready before the first window and taken down after the last.
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    HtmlHelpUnit helpUnit(*helpSystem);

    // The engine loads on another core while the windows are built; the
    // main window's creation handler is its first caller. Loading holds the
    // loader's lock, which starting a thread needs too: the accessibility
    // bridge, which the first tab widget would start with its bus thread,
    // is started before.
    QAccessible::isActive();
    StartLoadingEngine();
    mainWindow = std::make_unique<TForm1>(QCoreApplication::applicationDirPath(), *helpSystem);
    TForm1* form = mainWindow.get();
    QObject::connect(form, &TForm1::Closed, &app, &QCoreApplication::quit);
    QObject::connect(&handOver, &FileHandOverServer::FilesHandedOver, form, Handled([form](const QStringList& names) {
        form->sourceListPage->AddHandedOverFiles(names);
        form->raise();
        form->activateWindow();
    }));

    int result = TApplication::ExitCode();
    if (!TApplication::Terminated()) {
        const QStringList files = FileArguments(arguments);
        form->ShowAfterStartUpBoxes([form, files] {
            QTimer::singleShot(0, form, Handled([form] { form->soundfontChoice->UnpackPendingBuiltInFont(); }));
            if (!files.isEmpty()) QTimer::singleShot(0, form, Handled([form, files] { form->sourceListPage->AddHandedOverFiles(files); }));
        });
        result = app.exec();
    }
    mainWindow.reset();
    return result;
}
