/*
 * A horizontal slider without tick marks; turned vertical it inverts both its appearance and its
 * key directions, and turned back it undoes both.
 */
#include "app/widgets/thin_track_bar.h"

TThinTrackBar::TThinTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
}

void TThinTrackBar::setOrientation(Qt::Orientation orientation) {
    QSlider::setOrientation(orientation);
    const bool vertical = orientation == Qt::Vertical;
    setInvertedAppearance(vertical);
    setInvertedControls(vertical);
}
