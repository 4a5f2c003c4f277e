// The About window: a borderless picture with the program's name, version,
// the maker's web address and a Close button.
#pragma once

#include <QDialog>

#include "ui_about_window.h"

class TForm4 : public QDialog, public Ui::TForm4 {
    Q_OBJECT
public:
    // The product page that the web link opens.
    static constexpr const char* ProductPage = "http://www.tonvale.example/zido_razudozid/mc.htm";

    explicit TForm4(QWidget* parent = nullptr);

    void closeClicked(QObject* Sender);
    void homePageLinkClicked(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
};
