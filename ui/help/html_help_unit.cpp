/*
 * Sets up and takes down HTML help: Start loads the help reader library and, only when it loads,
 * creates the viewer, selector and tester and hands them to the help system; End releases them and
 * closes every help window before unloading the reader. HtmlHelpEntry is set only for a complete
 * reader, and the viewer calls through it.
 */
#include "ui/help/html_help_unit.h"

#include <exception>

#include "app/message_box.h"

const QString HelpUnavailableText = QStringLiteral(
    "Unable to view HTML help (*.chm). Update windows help system. Get new \"HHCTRL.OCX\" library.");

void HtmlHelpUnit::Start(const QString& readerLibrary) {
    // Reset first, so a failed start keeps no reader or entry from an earlier one.
    HelpReaderLibrary.reset();
    HtmlHelpEntry = nullptr;
    HtmlHelpViewerName = QStringLiteral("HtmlHelp");
    try {
        auto library = std::make_unique<ChmLibrary>(readerLibrary);
        if (library->Loaded()) {
            HelpReaderLibrary = std::move(library);
            // The viewer is registered even without an entry point; its requests then do nothing.
            if (HelpReaderLibrary->Complete()) HtmlHelpEntry = &HtmlHelpA;
            HtmlViewer = std::make_shared<THtmlHelpViewer>(*this);
            HtmlSelector = std::make_shared<THtmlHelpSelector>(HtmlViewer);
            HtmlTester = std::make_shared<THtmlHelpTester>();
            // The manager returned by registration is what End later uses to release the viewer.
            HtmlViewer->SetHelpManager(helpSystem_.RegisterViewer(HtmlViewer));
            // The old-style WinHelp viewer then declines everything.
            helpSystem_.AssignWinHelpTester(HtmlTester);
            helpSystem_.AssignHelpSelector(HtmlSelector);
        }
    } catch (const std::exception&) {
        // What was registered stays registered; the reader is not unloaded
        // at the end either.
        (void)HelpReaderLibrary.release();
    }
    // Warns both when the library does not load and when setup threw.
    if (!HelpReaderLibrary)
        ShowMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Warning!"), HelpUnavailableText);
}

void HtmlHelpUnit::End() {
    if (HelpReaderLibrary) {
        // Release needs the manager and the viewer's ID, so it must come before the manager is
        // cleared.
        if (HtmlViewer && HtmlViewer->HelpManager()) {
            HtmlViewer->SoftShutDown();
            HtmlViewer->HelpManager()->Release(HtmlViewer->ViewerID());
            HtmlViewer->SetHelpManager(nullptr);
        }
        HtmlTester.reset();
        HtmlSelector.reset();
        // No help window may outlive the reader its file is read through.
        HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0);
        HtmlHelpEntry = nullptr;
        HelpReaderLibrary.reset();
    }
    // Cleared even without a reader, since Start always sets it.
    HtmlHelpViewerName.clear();
}
