// The program's drop-down list. Besides QComboBox's signals it reports the
// close-up of its drop-down, changed or not. Only the user's picks should run
// a change handler: connect `activated`, never `currentIndexChanged`.
#pragma once

#include <QComboBox>

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    void showPopup() override {
        QComboBox::showPopup();
        popupShown_ = true;
    }
    // Qt also calls this when the list is disabled (a batch disables the
    // main window) with no drop-down open; that is no close-up.
    void hidePopup() override {
        const bool wasShown = popupShown_;
        popupShown_ = false;
        QComboBox::hidePopup();
        if (wasShown) emit CloseUp();
    }

signals:
    void CloseUp();

private:
    bool popupShown_ = false;
};
