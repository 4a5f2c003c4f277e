// Feeds arbitrary bytes to the settings file's reading as the window reads
// it: the lines into the sorted list, each saved control's value looked up
// and read as a number where the control wants one. Checks that writing the
// lines back and reading them again gives the same lines. Any violation
// aborts so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "app/text/sorted_string_list.h"
#include "app/text/whole_number.h"
#include "settings/settings_text.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Names of saved controls of each kind; a lookup's cost grows with the list.
const char* const kControlNames[] = {"CheckBox1", "ComboBox10", "Edit3", "RadioButton12", "radiobutton1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray contents = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = ParseSettingsText(contents);
    Require(ParseSettingsText(ComposeSettingsText(lines)) == lines, "written lines read back the same");

    SortedStringList sorted;
    for (const QString& line : lines) sorted.Add(line);
    Require(sorted.Count() <= lines.size(), "the list holds no more than the lines");
    for (int i = 1; i < sorted.Count(); ++i)
        Require(SortedStringList::Compare(sorted[i - 1], sorted[i]) < 0, "the list is sorted without duplicates");

    for (const char* name : kControlNames) {
        const QString value = SettingsValueOf(sorted, QString::fromLatin1(name));
        try {
            WholeNumber(value);
        } catch (const NotANumberError&) {
        }
    }
    return 0;
}
