// Unpacking the built-in sound at a copy's first start, on a thread of its
// own while the window stays drawn, with a word to the user meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <thread>

class QProgressDialog;
class QWidget;

class BuiltInFontUnpacking : public QObject {
    Q_OBJECT
public:
    BuiltInFontUnpacking(const QString& programFolder, QWidget* window);
    // Waits for the unpacking: the program's end does not cut the file short.
    ~BuiltInFontUnpacking() override;

signals:
    // On the window's thread, once: whether gm.snd is now there.
    void Finished(bool unpacked);

private:
    std::unique_ptr<QProgressDialog> word_;
    std::thread worker_;
};
