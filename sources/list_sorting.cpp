// Sorting the source list by the column whose header was clicked.
#include <QHeaderView>
#include <algorithm>

#include "sources/source_list_page.h"
#include "sources/source_list_state.h"
#include "ui_main_window.h"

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

// Always ascending. Column 0 is the caption; the Length column compares as text.
void SourceListPage::listColumnClicked(int column) {
    sourceList_.SortColumn = column;
    QTreeWidgetItem* current = ui_.ListView1->currentItem();
    QList<QTreeWidgetItem*> rows = ui_.ListView1->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), [column](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return CompareAsciiCaseAside(a->text(column), b->text(column)) < 0;
    });
    ui_.ListView1->addTopLevelItems(rows);
    if (current) ui_.ListView1->setCurrentItem(current);
}
