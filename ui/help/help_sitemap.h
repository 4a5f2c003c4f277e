// The table of contents (.hhc) and keyword index (.hhk) of a compiled help
// file: HTML lists of <OBJECT type="text/sitemap"> entries, nested by <UL>.
#pragma once

#include <QString>
#include <vector>

struct SitemapEntry {
    QString name;   // the first "Name" parameter: title or keyword
    QString local;  // the first "Local" parameter: the topic, as written
    std::vector<SitemapEntry> children;
};

std::vector<SitemapEntry> ParseSitemap(const QString& html);
