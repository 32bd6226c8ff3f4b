/*
 * Checks how a window's frame is restored from the settings and written back to them. The autosave
 * reads the stored frame when it is constructed, then watches the window: a move made on the
 * window itself counts as the user's and is saved after a delay, while one made through place() is
 * the program's and is not. The fixture's clock moves only when a test advances it, so the delay
 * passes without real waiting.
 */
#include "ui/panel/FrameAutosave.h"

#include "core/MemorySettings.h"
#include "support/ManualClock.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const QString key = QStringLiteral("FloatingSubtitles");

class FrameAutosaveTest : public ::testing::Test {
protected:
    FrameAutosaveTest()
    {
        window.resize(760, 180);
        window.setPosition(5, 6);
    }

    // Empty both when nothing is stored and when what is stored is no valid frame.
    std::optional<QRect> stored() const { return FrameAutosave::decode(settings.value(key)); }

    core::MemorySettings settings;
    testing_support::ManualClock clock;
    QWindow window;
};

} // namespace

TEST_F(FrameAutosaveTest, aFrameIsStoredAsFourWholeNumbers)
{
    const QRect frame(-120, 40, 760, 180);
    EXPECT_EQ(FrameAutosave::decode(FrameAutosave::encode(frame)), frame);

    // Each case breaks one rule: an object with all four fields, each a JSON number, whole, within
    // the range of int (1e12 is past 2147483647), and a width above zero.
    const QJsonValue notFrames[] = {
        QJsonValue(),
        QJsonValue(QStringLiteral("10 20 760 180")),
        QJsonArray{10, 20, 760, 180},
        QJsonObject{{"x", 10}, {"y", 20}, {"width", 760}},
        QJsonObject{{"x", "10"}, {"y", 20}, {"width", 760}, {"height", 180}},
        QJsonObject{{"x", 10.5}, {"y", 20}, {"width", 760}, {"height", 180}},
        QJsonObject{{"x", 10}, {"y", 20}, {"width", 0}, {"height", 180}},
        QJsonObject{{"x", 1e12}, {"y", 20}, {"width", 760}, {"height", 180}},
    };
    for (std::size_t i = 0; i < std::size(notFrames); ++i)
        EXPECT_FALSE(FrameAutosave::decode(notFrames[i]).has_value()) << "case " << i;
}

TEST_F(FrameAutosaveTest, aSavedPlaceOnAScreenIsRestored)
{
    settings.setValue(key, FrameAutosave::encode(QRect(40, 30, 760, 180)));
    FrameAutosave autosave(window, key, settings, clock);
    EXPECT_EQ(window.position(), QPoint(40, 30));
    EXPECT_EQ(window.size(), QSize(760, 180));
    EXPECT_TRUE(autosave.holdsUsersPlace());
}

TEST_F(FrameAutosaveTest, aPlaceTheProgramGivesIsNotTheUsersAndNotSaved)
{
    FrameAutosave autosave(window, key, settings, clock);
    EXPECT_FALSE(autosave.holdsUsersPlace());
    autosave.place(QPoint(100, 200));
    EXPECT_EQ(window.position(), QPoint(100, 200));
    // Neither the passing of the delay nor an explicit flush() may write a place the program gave.
    clock.advance(FrameAutosave::saveDelay);
    autosave.flush();
    EXPECT_FALSE(stored().has_value());
    EXPECT_FALSE(autosave.holdsUsersPlace());

    window.setPosition(300, 20); // the user drags it
    EXPECT_TRUE(autosave.holdsUsersPlace());
    clock.advance(FrameAutosave::saveDelay);
    EXPECT_EQ(stored(), QRect(300, 20, 760, 180));

    autosave.place(QPoint(100, 200)); // the program takes it back: the user's place stays saved
    clock.advance(FrameAutosave::saveDelay);
    EXPECT_FALSE(autosave.holdsUsersPlace());
    EXPECT_EQ(stored(), QRect(300, 20, 760, 180));
}

TEST_F(FrameAutosaveTest, aPlaceOffEveryScreenOrUnreadableIsIgnored)
{
    // Spans all the screens together, so a frame that starts 100 px past its right edge touches
    // none of them.
    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    for (const auto &value : {FrameAutosave::encode(QRect(screens.right() + 100, 30, 760, 180)),
                              QJsonValue(QStringLiteral("garbage"))}) {
        settings.setValue(key, value);
        window.setPosition(5, 6);
        FrameAutosave autosave(window, key, settings, clock);
        EXPECT_EQ(window.position(), QPoint(5, 6));
    }
}

TEST_F(FrameAutosaveTest, movesAreSavedOnceTheWindowStandsStill)
{
    FrameAutosave autosave(window, key, settings, clock);
    window.setPosition(100, 200);
    // Only half the delay has passed since the first move when the store is checked, so nothing
    // may be there yet.
    clock.advance(FrameAutosave::saveDelay / 2);
    window.setPosition(110, 210);
    EXPECT_FALSE(stored().has_value());

    clock.advance(FrameAutosave::saveDelay);
    EXPECT_EQ(stored(), QRect(110, 210, 760, 180));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(FrameAutosaveTest, aWaitingMoveIsSavedWhenTheAutosaveGoesAway)
{
    {
        // The clock is never advanced here, so only the destructor can have written the frame. It
        // must also drop its timer, which would otherwise fire for a destroyed object.
        FrameAutosave autosave(window, key, settings, clock);
        window.setPosition(300, 20);
    }
    EXPECT_EQ(stored(), QRect(300, 20, 760, 180));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}
