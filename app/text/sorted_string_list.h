// A list of texts kept in ascending order and free of duplicates, both judged
// by a fixed (English) collation without regard to letter case: two paths that
// differ only in letter case are one entry, and "ComboBox1=0" sorts before
// "ComboBox10=1" (punctuation before digits). Lookups are binary searches.
#pragma once

#include <QString>
#include <QStringList>

class SortedStringList {
public:
    // Puts the text into its sorted place; false (and no change) when an
    // equal entry is already present.
    bool Add(const QString& text);
    // Index of the entry equal to `text`, or -1.
    int IndexOf(const QString& text) const;
    bool Contains(const QString& text) const { return IndexOf(text) >= 0; }
    void Delete(int index) { items_.removeAt(index); }
    void Clear() { items_.clear(); }

    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.isEmpty(); }
    const QString& operator[](int index) const { return items_[index]; }
    const QStringList& Strings() const { return items_; }
    QStringList::const_iterator begin() const { return items_.cbegin(); }
    QStringList::const_iterator end() const { return items_.cend(); }

    // The comparison the list orders by: negative, zero or positive.
    static int Compare(const QString& a, const QString& b);

private:
    // First index whose entry is not below `text`.
    int LowerBound(const QString& text) const;

    QStringList items_;
};
