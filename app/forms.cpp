/*
 * Keeps the four windows in globals: CreateForms makes the main window first, and DestroyForms
 * deletes them in reverse order and sets each pointer back to null.
 */
#include "app/forms.h"

#include "app/main_window.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "ui/about_window.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;

void CreateForms(const QString& programFolder) {
    Form1 = new TForm1(programFolder);
    Form4 = new TForm4();
    Form2 = new TForm2();
    Form3 = new TForm3();
}

void DestroyForms() {
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete Form1;
    Form1 = nullptr;
}
