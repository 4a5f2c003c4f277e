/*
 * Turns the HTML of a sitemap into a tree of entries by scanning only its <UL>, <OBJECT> and
 * <PARAM> tags with one regular expression, skipping all other markup and text. An opening OBJECT
 * of type text/sitemap starts an entry, PARAM tags inside it fill its name and topic, and the
 * closing OBJECT appends it to the innermost list being filled. UL tags move that list down into
 * the last entry's children and back up again.
 */
#include "ui/help/help_sitemap.h"

#include <QRegularExpression>

namespace {

// Scans the attribute text pair by pair and returns the first value whose key matches `name`
// ignoring case, or an empty string when none does; type="text/sitemap", type='text/sitemap' and
// type=text/sitemap all give text/sitemap.
QString Attribute(const QString& attributes, const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto it = pattern.globalMatch(attributes); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        // Only one of the three alternatives matches, so the other two captures are empty and
        // joining them yields the one that did.
        QString value = m.captured(2) + m.captured(3) + m.captured(4);
        value.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        value.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        value.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // &amp; goes last so that &amp;lt; becomes the text &lt; and not <.
        value.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return value;
    }
    return {};
}

}  // namespace

std::vector<SitemapEntry> ParseSitemap(const QString& html) {
    // Group 1 is the slash of a closing tag, group 2 the tag name and group 3 its attribute text;
    // \b keeps names such as <ulx> or <objects> from matching.
    static const QRegularExpression tag(QStringLiteral(R"re(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    std::vector<SitemapEntry> top;
    // The lists being filled, outermost first. A <UL> opens the children of
    // the entry before it; one without such an entry continues the level.
    std::vector<std::vector<SitemapEntry>*> levels{&top};
    std::vector<bool> opened;  // per <UL>: whether it added a level
    SitemapEntry current;
    bool inEntry = false;

    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        if (name == QLatin1String("ul")) {
            if (!closing) {
                auto* level = levels.back();
                // A UL nests only under an entry already in the current list, and at most 64
                // levels deep; past that, entries stay on the current level. The stored pointer
                // stays valid because entries go only to the innermost list until it is popped.
                const bool nest = !level->empty() && levels.size() < 64;
                if (nest) levels.push_back(&level->back().children);
                opened.push_back(nest);
            } else if (!opened.empty()) {
                // A </UL> with no opening one is skipped by the check above, so `top` is never
                // popped.
                if (opened.back()) levels.pop_back();
                opened.pop_back();
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                // A new OBJECT throws away an entry left unclosed, and an OBJECT of another type
                // makes the PARAMs that follow count for nothing.
                inEntry = Attribute(attributes, QStringLiteral("type")).compare(QLatin1String("text/sitemap"),
                                                                                Qt::CaseInsensitive) == 0;
                current = SitemapEntry{};
            } else if (inEntry) {
                // Entries are appended at their closing tag, to whichever list is innermost at
                // that moment.
                levels.back()->push_back(std::move(current));
                inEntry = false;
            }
        } else if (inEntry && !closing) {
            const QString key = Attribute(attributes, QStringLiteral("name"));
            const QString value = Attribute(attributes, QStringLiteral("value"));
            // Only the first Name and first Local of an entry count; later ones and other
            // parameter names are dropped.
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && current.name.isEmpty())
                current.name = value;
            else if (key.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 && current.local.isEmpty())
                current.local = value;
        }
    }
    return top;
}
