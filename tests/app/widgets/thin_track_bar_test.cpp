/*
 * Checks that TThinTrackBar starts as a horizontal slider without ticks and with Tag 0. Its
 * valueChanged fires once per real change: with the clamped value for out-of-range input, never
 * when the value stays, when a narrowed range moves it, and for every key step.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/widgets/thin_track_bar.h"

namespace {

class ThinTrackBarTest : public ::testing::Test {
protected:
    // The spy exists before the fixture's setup values are set, so clear() drops their signals and
    // each test counts only its own.
    ThinTrackBarTest() : changes(&bar, &QSlider::valueChanged) {
        bar.setRange(25, 200);
        bar.setValue(100);
        changes.clear();
    }
    TThinTrackBar bar;
    QSignalSpy changes;
};

TEST_F(ThinTrackBarTest, StartsHorizontalWithoutTickMarksAndWithTagZero) {
    TThinTrackBar fresh;
    EXPECT_EQ(fresh.orientation(), Qt::Horizontal);
    EXPECT_EQ(fresh.tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(fresh.Tag, 0);
}

TEST_F(ThinTrackBarTest, SettingAPositionFromCodeClampsItAndFiresOnceWithTheClampedValue) {
    bar.setValue(500);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toInt(), 200);
    EXPECT_EQ(bar.value(), 200);

    bar.setValue(3);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toInt(), 25);
}

TEST_F(ThinTrackBarTest, SettingTheSamePositionFiresNothing) {
    bar.setValue(100);
    bar.setValue(400);
    bar.setValue(200);  // already clamped to 200
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ThinTrackBarTest, NarrowingTheRangeClampsThePositionAndFires) {
    bar.setMaximum(60);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(bar.value(), 60);
    bar.setMaximum(300);  // position inside the new range: no change
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ThinTrackBarTest, EveryUserScrollStepFires) {
    bar.setPageStep(10);
    bar.show();
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    // PageUp adds the page step: 102 + 10 = 112.
    QTest::keyClick(&bar, Qt::Key_PageUp);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 101);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 102);
    EXPECT_EQ(changes.at(2).at(0).toInt(), 112);
}

}  // namespace
