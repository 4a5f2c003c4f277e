/*
 * Keeps the registered viewers in registration order under increasing numbers. It hands a context
 * request to the first extended viewer that understands it.
 */
#include "ui/help/help_manager.h"

#include <QApplication>
#include <algorithm>

std::shared_ptr<IHelpManager> THelpManager::RegisterViewer(const std::shared_ptr<ICustomHelpViewer>& viewer) {
    // Numbers start at 1 and are not reused after Release.
    const int id = ++lastID_;
    viewers_.push_back({id, viewer});
    viewer->NotifyID(id);
    // shared_from_this needs the manager to be owned by a shared_ptr, which Create ensures.
    return shared_from_this();
}

void THelpManager::Release(int viewerID) {
    std::erase_if(viewers_, [viewerID](const Registration& r) { return r.id == viewerID; });
}

void THelpManager::ShowContextHelp(int contextID, const QString& helpFile) {
    currentHelpFile_ = helpFile;
    // A copy: a viewer may release itself while it serves the request.
    const std::vector<Registration> viewers = viewers_;
    for (const Registration& r : viewers) {
        // A viewer that is only an ICustomHelpViewer is skipped.
        auto* extended = dynamic_cast<IExtendedHelpViewer*>(r.viewer.get());
        if (extended && extended->UnderstandsContext(contextID, helpFile)) {
            extended->DisplayHelpByContext(contextID, helpFile);
            return;
        }
    }
    throw HelpRequestError("No context-sensitive help installed");
}

QWidget* THelpManager::GetHandle() const { return QApplication::activeWindow(); }
