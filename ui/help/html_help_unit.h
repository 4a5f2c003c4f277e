// The HTML help unit: loads the help reader, registers our help viewer with
// the application's help system and takes it all down again. It starts before
// any window exists and ends after the last one is gone.
#pragma once

#include <QString>
#include <memory>

#include "ui/help/chm_library.h"
#include "ui/help/html_help.h"
#include "ui/help/html_help_viewer.h"

// The unit's state, created once per start.
extern std::unique_ptr<ChmLibrary> HelpReaderLibrary;  // none when loading it failed
extern HtmlHelpProc HtmlHelpEntry;                     // none when the reader lacks a function
extern QString HtmlHelpViewerName;
extern std::shared_ptr<THtmlHelpViewer> HtmlViewer;
extern std::shared_ptr<THtmlHelpSelector> HtmlSelector;
extern std::shared_ptr<THtmlHelpTester> HtmlTester;

// The box shown when help cannot be set up.
extern const QString HelpUnavailableText;

// `readerLibrary` is the file name of the help reader to load.
void StartHtmlHelpUnit(const QString& readerLibrary = QString::fromLatin1(ChmLibrary::DefaultName));
void EndHtmlHelpUnit();

// Starts the unit for the lifetime of the object.
class HtmlHelpUnit {
public:
    HtmlHelpUnit() { StartHtmlHelpUnit(); }
    ~HtmlHelpUnit() { EndHtmlHelpUnit(); }
    HtmlHelpUnit(const HtmlHelpUnit&) = delete;
    HtmlHelpUnit& operator=(const HtmlHelpUnit&) = delete;
};
