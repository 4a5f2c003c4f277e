/*
 * Handles the link label's mouse events, each after QLabel's own handling, turning them into
 * signals. The colour helpers read and write the palette's WindowText role, the colour the label
 * draws its text in.
 */
#include "app/widgets/link_label.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    SetFontColor(this, Navy());
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press released outside the label, e.g. dragged away, is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit MouseEnter();
}

void TLinkLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit MouseLeave();
}

QColor FontColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

void SetFontColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
