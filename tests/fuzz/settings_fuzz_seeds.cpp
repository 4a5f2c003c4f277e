// Writes a few settings files into a folder as the settings fuzzer's
// starting corpus: lines of every kind of saved control, a path outside
// ASCII, values the reading refuses, and a file of repeated names.
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "settings/settings_text.h"

namespace {

bool Write(const QString& path, const QStringList& lines) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ComposeSettingsText(lines)) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QStringList kinds = {"CheckBox1=-1", "ComboBox1=0", "ComboBox10=1", "Edit1=", "Edit3=Edit3", "Edit4=3",
                               "RadioButton1=-1", "RadioButton10=0"};
    const QStringList unusual = {"CheckBox4=TRUE", "ComboBox2=99", "Edit1=/tmp/Müsik/日本語 ünd Ähre",
                                 "Edit2=/home/ÿvonne/Klänge/piano é.sf2", "edit3=lame --preset \"x\"", "RadioButton2"};
    const QStringList refused = {"CheckBox1=yes", "ComboBox1=", "ComboBox5=-2147483649", "ComboBox6=+7", "=0"};
    const QStringList repeated = {"CheckBox1=0", "checkbox1=-1", "CHECKBOX1=1", "ComboBox1=1", "ComboBox1=2"};
    const bool written = Write(dir + "kinds.dat", kinds) && Write(dir + "unusual.dat", unusual) &&
                         Write(dir + "refused.dat", refused) && Write(dir + "repeated.dat", repeated);
    if (!written) {
        std::fprintf(stderr, "cannot write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
