// Sorting the source list by the column whose header was clicked.
#include <QHeaderView>
#include <algorithm>

#include "app/main_window.h"

namespace {

// Character by character, ASCII a-z taken as A-Z and everything else by its
// code; a text that is the start of the other comes first.
int CompareAsciiCaseAside(const QString& a, const QString& b) {
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = upper(a[i].unicode());
        const char16_t y = upper(b[i].unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void TForm1::listColumnClicked(QObject* /*Sender*/, int Column) {
    sourceList.SortColumn = Column;
    QTreeWidgetItem* current = ListView1->currentItem();
    QList<QTreeWidgetItem*> rows = ListView1->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        int order = 0;
        compareListRows(ListView1, a, b, 0, order);
        return order < 0;
    });
    ListView1->addTopLevelItems(rows);
    if (current) ListView1->setCurrentItem(current);
}

// Always ascending. Column 0 is the caption; the Length column compares as text.
void TForm1::compareListRows(QObject* /*Sender*/, const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2,
                              int /*Data*/, int& Compare) {
    Compare = CompareAsciiCaseAside(Item1->text(sourceList.SortColumn), Item2->text(sourceList.SortColumn));
}
