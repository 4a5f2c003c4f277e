// Creates the main window the way the program does (its creation handler
// runs in the constructor) and closes it again, which frees the engine for
// the next test. Message boxes that open meanwhile are recorded and answered.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/widgets/panel.h"
#include "ui/help/help_manager.h"

namespace apptest {

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
};

// Boxes are seen as they show, and answered from the event loop.
class MessageBoxCatcher : public QObject {
public:
    // Runs while the box is open, before it is answered.
    std::function<void(QMessageBox*)> whileOpen;
    std::vector<SeenBox> boxes;

    MessageBoxCatcher() { qApp->installEventFilter(this); }
    ~MessageBoxCatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show) return false;
        boxes.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(), box->parentWidget()});
        if (whileOpen) whileOpen(box);
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        return false;
    }
};

class MainWindowFixture : public ::testing::Test {
protected:
    // The window's program folder is the test's own: it starts from what the
    // test puts there, whatever the build folder holds, and its files
    // (settings.dat at the close among them) stay there.
    void CreateForm() {
        form = std::make_unique<TForm1>(programFolder.path(), *helpSystem);
        QObject::connect(form.get(), &TForm1::Closed, [this] { closed = true; });
        startAppDir = form->paths.AppDir;
    }
    void TearDown() override {
        if (form && !closed) form->close();
        form.reset();
    }

    template <typename T = QWidget>
    T* Control(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    MessageBoxCatcher catcher;
    QTemporaryDir programFolder;
    QString startAppDir;  // form->paths.AppDir as the creation handler set it
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();  // what the window's Help link asks
    std::unique_ptr<TForm1> form;
    bool closed = false;
};

// The text a control shows: a button's or label's text, a group's title, an
// edit box's text, a panel's caption.
inline QString Caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<const TPanel*>(w)) return p->caption();
    return QStringLiteral("<no caption>");
}

}  // namespace apptest
