// The overwrite prompt: asks whether an existing destination file is
// overwritten. A small tool window; its buttons take no focus by tabbing.
#pragma once

#include <QDialog>

#include "ui_overwrite_prompt.h"

class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The user's last answer: -1 none yet, 0 Overwrite, 1 Overwrite all, 2 Skip, 3 Skip all.
    int Tag = 0;
};
