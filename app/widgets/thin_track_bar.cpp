#include "app/widgets/thin_track_bar.h"

TThinTrackBar::TThinTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
}
