// The HTML help entry point: opens and drives help windows over compiled help
// files, one window per file, reading them through the loaded chmlib.
#pragma once

#include <QString>
#include <cstdint>

class ChmLibrary;
class QWidget;
class THelpWindow;

constexpr uint32_t HH_DISPLAY_TOPIC = 0x00;  // file: "help.chm ::/page.htm" (no topic: the default one)
constexpr uint32_t HH_DISPLAY_TOC = 0x01;
constexpr uint32_t HH_DISPLAY_INDEX = 0x02;  // data: the keyword, a const char* (or 0)
constexpr uint32_t HH_HELP_CONTEXT = 0x0F;   // data: the context number
constexpr uint32_t HH_CLOSE_ALL = 0x12;      // no window, no file

// `reader` reads the files (none: no new window opens); `window` owns the
// request; help windows are top-level windows of their own and outlive it
// until HH_CLOSE_ALL. Returns the help window shown, or none when the file
// cannot be read, has no such topic or context, or the command is unknown.
// Texts are UTF-8.
QWidget* HtmlHelpA(const ChmLibrary* reader, QWidget* window, const char* file, uint32_t command, uintptr_t data);
using HtmlHelpProc = QWidget* (*)(const ChmLibrary* reader, QWidget* window, const char* file, uint32_t command,
                                  uintptr_t data);

// The help window open on `file`, if any.
THelpWindow* OpenHelpWindow(const QString& file);
int OpenHelpWindowCount();
