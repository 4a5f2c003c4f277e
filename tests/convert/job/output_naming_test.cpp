// The output's name: the source's file name with the format's extension,
// beside the source or in a chosen folder.
#include <gtest/gtest.h>

#include "convert/job/output_naming.h"

namespace {

struct OutputCase {
    const char* format;
    const char* folder;  // "": the source's own folder
    const char* source;
    const char* output;
};

TEST(OutputNaming, NamesTheOutputFromTheSourcesFileName) {
    for (const OutputCase& c : {
             OutputCase{"Wav", "", "/music/song.mid", "/music/song.wav"},
             OutputCase{"Mp3", "", "/music/Song.Two.KAR", "/music/Song.Two.mp3"},
             OutputCase{"Wma", "", "/music/my.dir/song", "/music/my.dir/song.wma"},
             OutputCase{"Ogg", "/out", "/music/song.mid", "/out/song.ogg"},
             OutputCase{"Ogg", "/out/", "/music/song.mid", "/out/song.ogg"},
             OutputCase{"Wav", "/", "/music/song.rmi", "/song.wav"},
             OutputCase{"Mp3", "/out", "/music/my.dir/song", "/out/song.mp3"},
             OutputCase{"Flac", "", "song.mid", "song.flac"},
         }) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(OutputPath(QString::fromLatin1(c.source), QString::fromLatin1(c.folder), QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.output));
    }
}

}  // namespace
