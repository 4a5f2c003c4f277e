#include "ui/html_help_unit.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <exception>
#include <iostream>

std::unique_ptr<ChmLibrary> HelpReaderLibrary;
HtmlHelpProc HtmlHelpEntry = nullptr;
QString HtmlHelpViewerName;
std::shared_ptr<THtmlHelpViewer> HtmlViewer;
std::shared_ptr<THtmlHelpSelector> HtmlSelector;
std::shared_ptr<THtmlHelpTester> HtmlTester;

const QString HelpUnavailableText = QStringLiteral(
    "Unable to view HTML help (*.chm). Update windows help system. Get new \"HHCTRL.OCX\" library.");

namespace {

// No one is there to answer a box in a run on a virtual screen: tell
// standard error instead.
void WarnHelpUnavailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::cerr << "Warning! " << HelpUnavailableText.toStdString() << std::endl;
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Warning!"), HelpUnavailableText, QMessageBox::Ok);
}

}  // namespace

void StartHtmlHelpUnit(const QString& readerLibrary) {
    HelpReaderLibrary.reset();
    HtmlHelpEntry = nullptr;
    HtmlHelpViewerName = QStringLiteral("HtmlHelp");
    try {
        auto library = std::make_unique<ChmLibrary>(readerLibrary);
        if (library->Loaded()) {
            HelpReaderLibrary = std::move(library);
            if (HelpReaderLibrary->Complete()) HtmlHelpEntry = &HtmlHelpA;
            HtmlViewer = std::make_shared<THtmlHelpViewer>();
            HtmlSelector = std::make_shared<THtmlHelpSelector>(HtmlViewer);
            HtmlTester = std::make_shared<THtmlHelpTester>();
            HtmlViewer->SetHelpManager(HelpSystem().RegisterViewer(HtmlViewer));
            // The old-style WinHelp viewer then declines everything.
            WinHelpTester = HtmlTester;
            HelpSystem().AssignHelpSelector(HtmlSelector);
        }
    } catch (const std::exception&) {
        // What was registered stays registered; the reader is not unloaded
        // at the end either.
        (void)HelpReaderLibrary.release();
    }
    if (!HelpReaderLibrary) WarnHelpUnavailable();
}

void EndHtmlHelpUnit() {
    if (HelpReaderLibrary) {
        if (HtmlViewer && HtmlViewer->HelpManager()) {
            HtmlViewer->SoftShutDown();
            HtmlViewer->HelpManager()->Release(HtmlViewer->ViewerID());
            HtmlViewer->SetHelpManager(nullptr);
        }
        HtmlTester.reset();
        HtmlSelector.reset();
        // No help window may outlive the reader its file is read through.
        HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
        HtmlHelpEntry = nullptr;
        HelpReaderLibrary.reset();
    }
    HtmlHelpViewerName.clear();
}
