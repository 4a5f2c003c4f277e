// Shows the pages of a compiled help file. Pages, pictures and style sheets
// are read from the file (addresses "chm:///page.htm"); links between pages
// stay inside it, and links to anything else go to the desktop's browser.
#pragma once

#include <QTextBrowser>

class ChmFile;

class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr const char* Scheme = "chm";

    THelpBrowser(const ChmFile& file, QWidget* parent = nullptr);

    // The address of an object of the file ("/files.htm#drop" →
    // "chm:///files.htm#drop").
    static QUrl AddressOf(const QString& objectName);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void FollowLink(const QUrl& link);

    const ChmFile& file_;
};
