// The position bar's re-entry guard: while one is alive, the program moves
// the bar and the bar's change handler leaves the stream where it is.
#pragma once

#include "app/widgets/thin_track_bar.h"

class BarGuard {
public:
    explicit BarGuard(TThinTrackBar* bar) : bar_(bar) { bar_->Tag = 1; }
    ~BarGuard() { bar_->Tag = 0; }
    BarGuard(const BarGuard&) = delete;
    BarGuard& operator=(const BarGuard&) = delete;

private:
    TThinTrackBar* bar_;
};
