/*
 * Keeps the list sorted on every Add, so LowerBound's binary search finds both the insert position
 * and any equal entry. Compare gives the shared order, which ignores letter case; Order adds a
 * case-sensitive tie-break for Exact lists.
 */
#include "app/text/sorted_string_list.h"

#include <QCollator>

int SortedStringList::Compare(const QString& a, const QString& b) {
    // One fixed collation, whatever the user's locale: the order and the
    // duplicates of a list must not change from one machine to the next.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

int SortedStringList::Order(const QString& a, const QString& b) const {
    const int order = Compare(a, b);
    if (order != 0 || identity_ == Identity::LetterCaseAside) return order;
    // Only Exact lists get here on a tie: "A.mid" and "a.mid" compare equal in the collation, so
    // this compare orders them and keeps both.
    return a.compare(b, Qt::CaseSensitive);
}

int SortedStringList::LowerBound(const QString& text) const {
    int low = 0;
    int high = Count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (Order(items_[mid], text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool SortedStringList::Add(const QString& text) {
    const int at = LowerBound(text);
    // The entry at the lower bound is the only possible duplicate, since every earlier entry
    // orders below the text.
    if (at < Count() && Order(items_[at], text) == 0) return false;
    items_.insert(at, text);
    return true;
}

int SortedStringList::IndexOf(const QString& text) const {
    const int at = LowerBound(text);
    return at < Count() && Order(items_[at], text) == 0 ? at : -1;
}
