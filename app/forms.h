// The program's four windows, created once at start and kept until exit.
#pragma once

class QString;
class TForm1;
class TForm2;
class TForm3;
class TForm4;

extern TForm1* Form1;  // main window
extern TForm2* Form2;  // overwrite prompt
extern TForm3* Form3;  // progress window
extern TForm4* Form4;  // About

// Creates the windows in the order the program needs them: the main window
// (its creation handler runs here), About, the overwrite prompt, the
// progress window. Only the main window is shown later. The main window
// keeps its files (settings.dat, the built-in sound) in `programFolder`.
void CreateForms(const QString& programFolder);
// Destroys them in reverse order.
void DestroyForms();
