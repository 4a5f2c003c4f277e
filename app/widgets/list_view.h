// The checked list in report style: rows with check boxes, grid lines,
// whole-row selection of one row, no editing in place, and a selection that
// stays visible when the list loses the focus.
#pragma once

#include <QTreeWidget>

class TListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
