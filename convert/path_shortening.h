// Fitting a path into a width in pixels, as the progress window shows them.
#pragma once

#include <QString>

class QFontMetrics;

// While the path is wider than `width`, its folders after the root give way
// to "..." from the first on (/a/b/c/song.mid, /.../b/c/song.mid,
// /.../c/song.mid, /.../song.mid), then the root goes (.../song.mid), then
// the whole folder part (song.mid). The file name itself is never cut.
QString ShortenPath(const QString& path, const QFontMetrics& metrics, int width);
