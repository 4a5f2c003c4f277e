// Process entry: one running copy, the application object and its title,
// the four windows, the message loop.
#include "app/application.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"

int main(int argc, char** argv) {
    // A second copy ends at once, before it has shown or touched anything.
    SingleInstanceGuard instance(QStringLiteral("29lufbctrnxgrhyc"));
    if (instance.AnotherInstanceRuns()) return 0;

    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tonvale Midi to Audio Converter"));
    // The program ends when the main window closes, whatever else is open.
    TApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = TApplication::arguments();
    TApplication::SetUnattended((arguments.size() > 1 && arguments[1] == QLatin1String("extract")) ||
                                TApplication::platformName() == QLatin1String("offscreen"));

    // A signal ends the program as closing its window does; set up before
    // the engine starts, so that nothing else takes the signals.
    OnTerminationSignal(&app, [] {
        if (Form1) Form1->close();
    });

    CreateForms();
    QObject::connect(Form1, &TForm1::Closed, &app, &QCoreApplication::quit);

    int result = TApplication::ExitCode();
    if (!TApplication::Terminated()) {
        Form1->show();
        result = app.exec();
    }
    DestroyForms();
    return result;
}
