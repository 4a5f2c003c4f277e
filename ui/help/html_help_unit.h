// The HTML help unit: loads the help reader, registers our help viewer with
// the application's help system and takes it all down again. The program
// makes one before any window exists and ends it after the last one is gone;
// the help system outlives it.
#pragma once

#include <QString>
#include <memory>

#include "ui/help/chm_library.h"
#include "ui/help/html_help.h"
#include "ui/help/html_help_viewer.h"

// The box shown when help cannot be set up.
extern const QString HelpUnavailableText;

class HtmlHelpUnit {
public:
    // Starts the unit, registering with `helpSystem`; `readerLibrary` is the
    // file name of the help reader to load.
    explicit HtmlHelpUnit(THelpManager& helpSystem,
                          const QString& readerLibrary = QString::fromLatin1(ChmLibrary::DefaultName))
        : helpSystem_(helpSystem) {
        Start(readerLibrary);
    }
    ~HtmlHelpUnit() { End(); }
    HtmlHelpUnit(const HtmlHelpUnit&) = delete;
    HtmlHelpUnit& operator=(const HtmlHelpUnit&) = delete;

    // Takes the unit down before the object goes; ending twice does no harm.
    void End();

    THelpManager& HelpSystem() const { return helpSystem_; }

    std::unique_ptr<ChmLibrary> HelpReaderLibrary;  // none when loading it failed
    HtmlHelpProc HtmlHelpEntry = nullptr;            // none when the reader lacks a function
    QString HtmlHelpViewerName;
    std::shared_ptr<THtmlHelpViewer> HtmlViewer;
    std::shared_ptr<THtmlHelpSelector> HtmlSelector;
    std::shared_ptr<THtmlHelpTester> HtmlTester;

private:
    void Start(const QString& readerLibrary);

    THelpManager& helpSystem_;
};
