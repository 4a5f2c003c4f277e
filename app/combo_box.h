// The program's drop-down list. Besides QComboBox's signals it reports the
// close-up of its drop-down, changed or not. Only the user's picks should run
// a change handler: connect `activated`, never `currentIndexChanged`.
#pragma once

#include <QComboBox>

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    void hidePopup() override {
        QComboBox::hidePopup();
        emit CloseUp();
    }

signals:
    void CloseUp();
};
