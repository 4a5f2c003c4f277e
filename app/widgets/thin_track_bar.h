// The program's track bar: a plain slider with no selection band in its
// channel. Range, position, orientation, tick style and the change event are
// QSlider's own: valueChanged fires on every user scroll step and whenever
// code sets a different position, after the position was clamped into range.
#pragma once

#include <QSlider>

class TThinTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TThinTrackBar(QWidget* parent = nullptr);

    // Free for the program's use; the position bar keeps its re-entry guard here.
    int Tag = 0;
};
