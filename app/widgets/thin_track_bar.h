// The program's track bar: a plain slider with no selection band in its
// channel. Range, position, tick style and the change event are QSlider's
// own: valueChanged fires on every user scroll step and whenever code sets a
// different position, after the position was clamped into range.
#pragma once

#include <QSlider>

class TThinTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TThinTrackBar(QWidget* parent = nullptr);

    // A vertical bar has its minimum at the top, as the platform's track bars
    // the program was designed on have (QSlider's is at the bottom): the
    // volume bar is loudest at the top. The arrow keys move the handle the
    // way it is drawn. Hides QSlider's, which the form's setup calls.
    void setOrientation(Qt::Orientation orientation);

    // Free for the program's use; the position bar keeps its re-entry guard here.
    int Tag = 0;
};
