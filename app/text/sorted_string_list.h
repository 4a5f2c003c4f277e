// A list of texts kept in ascending order by a fixed (English) collation
// without regard to letter case: "ComboBox1=0" sorts before "ComboBox10=1"
// (punctuation before digits). Duplicates are ignored; what counts as one
// depends on the list: texts equal letter case aside, or (for paths, which
// are case-sensitive here) only texts equal character for character, the
// letter-case variants then standing side by side in a fixed order.
// Lookups are binary searches.
#pragma once

#include <QString>
#include <QStringList>

class SortedStringList {
public:
    enum class Identity { LetterCaseAside, Exact };
    explicit SortedStringList(Identity identity = Identity::LetterCaseAside) : identity_(identity) {}
    // A list of file paths: ordered letter case aside, identical only when equal.
    static SortedStringList Paths() { return SortedStringList(Identity::Exact); }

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
    // Compare, with exact ties broken character by character for Identity::Exact.
    int Order(const QString& a, const QString& b) const;

    // First index whose entry is not below `text`.
    int LowerBound(const QString& text) const;

    Identity identity_;
    QStringList items_;
};
