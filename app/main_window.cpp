#include "app/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "app/application.h"
#include "app/handled.h"
#include "convert/batch/conversion_batch.h"
#include "convert/conversion_runner.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "ui/about_window.h"

TForm1::TForm1(const QString& programFolder, THelpManager& helpSystem, QWidget* parent)
    : QMainWindow(parent), programFolder_(programFolder) {
    setupUi(this);
    // The links sit at the right of the page tabs.
    PageControl1->setCornerWidget(Panel5, Qt::TopRightCorner);
    ListView1->setColumnWidth(0, 200);
    ListView1->setColumnWidth(1, 50);
    ListView1->setColumnWidth(2, 300);
    CreateStatusPanels();
    // The developer page's drive, folder and file lists follow each other.
    connect(DriveComboBox1, &TDriveComboBox::DriveChanged, DirectoryListBox1, &TDirectoryListBox::SetDirectory);
    connect(DirectoryListBox1, &TDirectoryListBox::DirectoryChanged, FileListBox1, &TFileListBox::SetDirectory);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    conversion_ = new ConversionRunner(this);
    connect(conversion_, &ConversionRunner::Progress, this, Handled([this](int percent) { ConversionProgress(percent); }));
    connect(conversion_, &ConversionRunner::Finished, this,
            Handled([this](const ConversionOutcome& outcome) { ConversionFinished(outcome); }));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    TApplication::SetExceptionHandler(
        [this](QObject* sender, std::exception_ptr error) { applicationException(sender, error); });
    ConnectHandlers();

    // An error in the creation handler ends its remaining steps; the window
    // opens all the same.
    creating_ = true;
    try {
        FormCreate(this);
    } catch (...) {
        applicationException(this, std::current_exception());
    }
    creating_ = false;
    Form4 = std::make_unique<TForm4>();
    Form2 = std::make_unique<TForm2>(*this);
    conversionBatch = MakeBatch();
    Form3 = std::make_unique<TForm3>(*this, *Form2, *conversionBatch);
    helpLinks = std::make_unique<HelpLinks>(*Label6, *Label10, *PageControl1, *this, paths, *Form4, helpSystem);
}

TForm1::~TForm1() {
    helpLinks.reset();  // it opens About
    Form3.reset();
    Form2.reset();
    // Its running conversion stops before the window goes.
    conversionBatch.reset();
    Form4.reset();
    // A conversion still running stops before the window it reports to goes.
    delete conversion_;
    // The player and the soundfont choice wait for their threads: the
    // read-ahead, the unpacking.
    developerPage.reset();
    formatPage.reset();
    soundfontChoice.reset();
    destinationPage.reset();
    player.reset();
    tempoKeyVolume.reset();
    sourceListPage.reset();
    TApplication::SetExceptionHandler(nullptr);
}

void TForm1::CreateStatusPanels() {
    const int widths[3] = {80, 80, 50};
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel(StatusBar1);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        statusPanels_[i]->setFixedWidth(widths[i]);
        statusPanels_[i]->setFrameShape(QFrame::Panel);
        statusPanels_[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(statusPanels_[i]);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A batch is cancelled first; one still winding down closes the window
    // when it has ended.
    if (Form3 && Form3->HoldMainWindowClose()) {
        event->ignore();
        return;
    }
    // The built-in sound being unpacked is finished first.
    if (soundfontChoice->HoldWindowClose()) {
        event->ignore();
        return;
    }
    // The developer page's export: the engine must outlive it too.
    if (Converting()) {
        stopConversion_ = true;
        closeAfterConversion_ = true;
        event->ignore();
        return;
    }
    // Whatever the close handler runs into, the window closes and the
    // program ends.
    Handled([this] { FormClose(this); })();
    event->accept();
    emit Closed();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    // Only files of this machine: a web address is not a file to convert.
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names << url.toLocalFile();
    event->acceptProposedAction();
    const QPoint at = mapToGlobal(event->position().toPoint());
    Handled([&] { sourceListPage->DropFiles(names, at); })();
}
