/*
 * Sets up the tree widget as a flat, single-selection, read-only list, then draws grid lines over
 * each row after the standard painting. The lines use the palette's Midlight colour: one along
 * each row's bottom edge and one at the right edge of each column wider than zero.
 */
#include "app/widgets/list_view.h"

#include <QHeaderView>
#include <QPainter>

TListView::TListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Columns may shrink to width 0; drawRow draws no line for them.
    header()->setMinimumSectionSize(0);

    // The inactive selection keeps the active colours.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void TListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    // Saving and restoring keeps the pen change from reaching later painting with the same
    // painter.
    painter->save();
    painter->setPen(palette().color(QPalette::Midlight));
    const QRect row = option.rect;
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    for (int column = 0; column < header()->count(); ++column) {
        if (header()->sectionSize(column) == 0) continue;
        // The section's last pixel in viewport coordinates, so horizontal scrolling moves the
        // lines with the columns: a section at 100 that is 50 wide gives x = 149.
        const int x = header()->sectionViewportPosition(column) + header()->sectionSize(column) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}
