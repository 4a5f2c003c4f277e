#include "ui/help/help_browser.h"

#include <QDesktopServices>

#include "ui/help/chm_file.h"

THelpBrowser::THelpBrowser(const ChmFile& file, QWidget* parent) : QTextBrowser(parent), file_(file) {
    // QTextBrowser would hand relative links of a page with a scheme of its
    // own to the desktop; we follow them ourselves.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
}

QUrl THelpBrowser::AddressOf(const QString& objectName) {
    QUrl url;
    url.setScheme(QString::fromLatin1(Scheme));
    const qsizetype hash = objectName.indexOf(QLatin1Char('#'));
    url.setPath(hash < 0 ? objectName : objectName.left(hash));
    if (hash >= 0) url.setFragment(objectName.mid(hash + 1));
    return url;
}

QVariant THelpBrowser::loadResource(int /*type*/, const QUrl& name) {
    // Nothing outside the help file is read: a page cannot pull in local files.
    if (name.scheme() != QLatin1String(Scheme)) return {};
    if (auto data = file_.Read(name.path())) return *data;
    return {};
}

void THelpBrowser::FollowLink(const QUrl& link) {
    const QUrl target = source().resolved(link);
    if (target.scheme() == QLatin1String(Scheme))
        setSource(target);
    else
        QDesktopServices::openUrl(target);
}
