// A label that looks and acts like a link: navy text, a hand cursor, and
// signals for clicks and for the mouse entering and leaving it.
#pragma once

#include <QColor>
#include <QLabel>

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent = nullptr);

    static QColor Navy() { return QColor(0x00, 0x00, 0x80); }
    static QColor Red() { return QColor(0xFF, 0x00, 0x00); }

signals:
    void Click();
    void MouseEnter();
    void MouseLeave();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// The colour a label's text is drawn in.
QColor FontColor(const QLabel* label);
void SetFontColor(QLabel* label, const QColor& color);
