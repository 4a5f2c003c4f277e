// The source list on the files page.
#include <QHeaderView>

#include "app/main_window.h"

namespace {
constexpr int PathColumn = 2;
constexpr int PathColumnWidth = 300;
}  // namespace

// "Show path": the Path column stays in place; width 0 hides it.
void TForm1::CheckBox3Click(QObject* /*Sender*/) {
    ListView1->setColumnWidth(PathColumn, CheckBox3->isChecked() ? PathColumnWidth : 0);
}
