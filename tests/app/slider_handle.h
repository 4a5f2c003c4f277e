// Where the style draws a slider's handle, read as the slider itself paints
// it (its own style options), so that a test sees what the user sees.
#pragma once

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace apptest {

inline QRect SliderHandleRect(const QSlider& slider) {
    // initStyleOption is protected; a pointer to it taken through a subclass is not.
    struct Options : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    (slider.*&Options::initStyleOption)(&option);
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
}

}  // namespace apptest
