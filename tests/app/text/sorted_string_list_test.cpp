/*
 * Tests SortedStringList. A default list keeps its strings in ascending order and compares without
 * letter case, so Add returns false for a case variant and IndexOf finds any spelling. A list from
 * Paths() compares exactly: case variants become separate entries, with the uppercase one first,
 * and Clear keeps that rule.
 */
#include <gtest/gtest.h>

#include "app/text/sorted_string_list.h"

namespace {

TEST(AppSortedStringList, KeepsEntriesInAscendingOrderWithoutRegardToCase) {
    SortedStringList list;
    for (const char* s : {"delta", "Bravo", "alpha", "Charlie"}) list.Add(QString::fromUtf8(s));
    EXPECT_EQ(list.Strings(), QStringList({"alpha", "Bravo", "Charlie", "delta"}));
}

TEST(AppSortedStringList, IgnoresDuplicatesThatDifferOnlyInLetterCase) {
    SortedStringList list;
    EXPECT_TRUE(list.Add(QStringLiteral("/music/Song.mid")));
    EXPECT_FALSE(list.Add(QStringLiteral("/MUSIC/song.MID")));
    EXPECT_FALSE(list.Add(QStringLiteral("/music/Song.mid")));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], QStringLiteral("/music/Song.mid"));  // the first spelling stays
    EXPECT_EQ(list.IndexOf(QStringLiteral("/Music/SONG.mid")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("/music/other.mid")), -1);
}

TEST(AppSortedStringList, APathListTakesLetterCaseVariantsAsTwoEntriesInOrder) {
    SortedStringList list = SortedStringList::Paths();
    for (const char* s : {"/x/b.mid", "/x/a.mid", "/x/B.mid", "/x/A.mid", "/x/a.mid"}) list.Add(QString::fromUtf8(s));
    EXPECT_EQ(list.Strings(), QStringList({"/x/A.mid", "/x/a.mid", "/x/B.mid", "/x/b.mid"}));
    EXPECT_EQ(list.IndexOf(QStringLiteral("/x/a.mid")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("/X/a.mid")), -1);
    list.Clear();
    EXPECT_TRUE(list.Add(QStringLiteral("/x/A.mid")));
    EXPECT_TRUE(list.Add(QStringLiteral("/x/a.mid"))) << "cleared, the list still compares exactly";
}

TEST(AppSortedStringList, SortsSettingsLinesAsTheSettingsFileNeeds) {
    // Punctuation before digits: a control's line comes before the lines of
    // controls whose number starts with its own.
    SortedStringList list;
    // ComboBox1=0 must come before ComboBox10=1: at the tenth character the list puts = before the
    // digit 0.
    for (const char* s : {"ComboBox10=1", "RadioButton10=0", "ComboBox2=1", "ComboBox1=0", "RadioButton1=-1",
                          "Edit1=", "CheckBox3=0"})
        list.Add(QString::fromUtf8(s));
    EXPECT_EQ(list.Strings(), QStringList({"CheckBox3=0", "ComboBox1=0", "ComboBox10=1", "ComboBox2=1", "Edit1=",
                                           "RadioButton1=-1", "RadioButton10=0"}));
}

TEST(AppSortedStringList, FindsEveryEntryOfALargeListAndDeletesAndClears) {
    SortedStringList list;
    // Added from 999 down to 0, padded to four digits, so the insertion order is the reverse of
    // the sorted one. After sorting, file0042 sits at index 42.
    for (int i = 999; i >= 0; --i) list.Add(QStringLiteral("/p/file%1.mid").arg(i, 4, 10, QLatin1Char('0')));
    ASSERT_EQ(list.Count(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(list.IndexOf(QStringLiteral("/P/FILE%1.MID").arg(i, 4, 10, QLatin1Char('0'))), i);
    list.Delete(0);
    EXPECT_FALSE(list.Contains(QStringLiteral("/p/file0000.mid")));
    EXPECT_EQ(list.Count(), 999);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
