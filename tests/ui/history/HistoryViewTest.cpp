// The history sheet's views on screen (offscreen), driven with the pointer and the keyboard.
#include "HistoryFixture.h"

#include "support/QtPrinters.h"
#include "ui/support/QmlTestEngine.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using testing_support::FakeService;
using testing_support::runUntil;

namespace {

class HistoryViewTest : public HistoryFixture {
protected:
    // The window goes first, while the engine it was made with and the model its QML is bound to
    // still exist.
    ~HistoryViewTest() override { view.reset(); }

    // Shows the sheet's content at its size, as the sheet does when it opens.
    void openSheet()
    {
        makeModel();
        view = std::make_unique<QQuickView>(engine.get(), nullptr);
        // Initial properties only count if they are set before setSource(), which creates the root
        // object.
        view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(420, 520);
        view->setSource(QUrl(QStringLiteral("qrc:/Orvinta/qml/history/HistoryView.qml")));
        // A failed ASSERT here leaves only openSheet(), not the test that called it.
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->show();
        view->requestActivate();
        // Key presses need an active window, so the tests wait for it here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    // Looks items up by their QML objectName, which the QML must therefore keep. It needs the root
    // object, so openSheet() has to come first, and it gives null when no item has the name.
    QQuickItem *item(const char *name) { return view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    QQuickItem *list() { return item("meetingList"); }
    // The row on screen at `row` of the list.
    QQuickItem *rowItem(int row)
    {
        QQuickItem *found = nullptr;
        // itemAtIndex is a QML method of the list, hence the call by name. It gives null for a row
        // whose delegate has not been created, so callers can only ask for rows in or near the
        // visible part.
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
        return found;
    }
    void click(QQuickItem *target, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(target, nullptr);
        // The window takes positions in scene coordinates, so the item's own centre is mapped to
        // them first. That way the click lands correctly wherever the item has been scrolled or
        // moved to.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), button, modifiers, centre.toPoint());
    }
    // Reads the model's list rather than the drawn rows, so the result does not depend on
    // delegates or running animations.
    QStringList listedCloudIDs()
    {
        QStringList ids;
        for (const auto &meeting : model->meetings()->meetings())
            ids << meeting->cloudID();
        return ids;
    }
    // Four meetings, newest first "d", "c", "b", "a".
    void addFour()
    {
        for (const char *name : {"a", "b", "c", "d"}) {
            // The letter gives the day: "c" is two after "a", so it becomes 2025-03-03. Later
            // letters are newer and stand higher in the list, which puts "d" in row 0 and "a" in
            // row 3.
            auto meeting = addMeeting(QStringLiteral("2025-03-0%1 10:00").arg(QChar::fromLatin1(*name).unicode() - 'a' + 1));
            meeting->setCloudID(QString::fromLatin1(name));
        }
    }
    // 1 while only the list is shown, 2 with a meeting's page on top.
    int stackDepth() { return item("stack")->property("depth").toInt(); }

    std::unique_ptr<QQmlEngine> engine = testing_support::makeQmlEngine();
    std::unique_ptr<QQuickView> view;
};

} // namespace

TEST_F(HistoryViewTest, theEmptyStateGivesWayToAMeetingTheOpeningSyncDownloads)
{
    signInAsBefore();
    putOnService(QStringLiteral("elsewhere"), QStringLiteral("2025-03-07 09:30"), QStringLiteral("From elsewhere"));
    openSheet();
    EXPECT_TRUE(item("emptyState")->isVisible());
    EXPECT_FALSE(list()->isVisible());

    // The list appears only once the sync started by the opening has brought the meeting in, so
    // the test waits for that instead of checking at once.
    ASSERT_TRUE(runUntil([&] { return list()->isVisible(); }));
    EXPECT_FALSE(item("emptyState")->isVisible());
    EXPECT_EQ(list()->property("count").toInt(), 1);
    EXPECT_EQ(bench.service.count("GET", "/v1/meetings"), 1);
}

TEST_F(HistoryViewTest, rowsShowTheBackupBadgeOnlyWhileSignedIn)
{
    addMeeting(QStringLiteral("2025-03-05 10:00"));
    openSheet();
    auto *badge = rowItem(0)->findChild<QQuickItem *>(QStringLiteral("cloudBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    // The same badge item is checked before and after, so the row must react to the sign-in
    // without being rebuilt.
    bench.signIn();
    EXPECT_TRUE(badge->isVisible());
    // The meeting was never backed up, hence the crossed-out cloud.
    EXPECT_EQ(badge->property("symbol").toString(), QStringLiteral("icloud.slash"));
}

// The list opens with its first row chosen; Ctrl+click adds a row and takes one away.
TEST_F(HistoryViewTest, theDeleteKeyDeletesTheRowsChosenWithCtrlClick)
{
    addFour();
    openSheet();
    // Row 0 starts out chosen. Adding row 2 gives {0, 2}, clicking row 0 takes it away and leaves
    // {2}, and row 3 makes it {2, 3}. Delete therefore removes "b" and "a".
    click(rowItem(2), Qt::ControlModifier);
    click(rowItem(0), Qt::ControlModifier);
    click(rowItem(3), Qt::ControlModifier);
    EXPECT_EQ(stackDepth(), 1); // choosing opens nothing
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(listedCloudIDs(), QStringList({"d", "c"}));
    EXPECT_EQ(context->fetch().size(), 2u);
}

// The list opens with its first row current; the arrow keys move from there.
TEST_F(HistoryViewTest, theArrowKeysChooseRowsAndReturnOpensOne)
{
    addFour();
    openSheet();
    EXPECT_EQ(list()->property("currentIndex").toInt(), 0);
    // Down moves from row 0 to row 1, and Shift+Down extends the choice to row 2. Delete then
    // removes "c" and "b".
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(listedCloudIDs(), QStringList({"d", "a"}));

    // After a deletion nothing is current: a second Delete deletes nothing.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(listedCloudIDs(), QStringList({"d", "a"}));
    // With nothing current, the first Down lands on row 0 ("d") and the second on row 1 ("a"),
    // which Return opens.
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(stackDepth(), 2);
    // Reads the meeting from the page on top of the stack, to prove that the right one was opened
    // and not just any page.
    EXPECT_EQ(item("stack")->property("currentItem").value<QQuickItem *>()->property("detail").value<MeetingDetailModel *>()->meeting()->cloudID(),
              QStringLiteral("a"));
}

TEST_F(HistoryViewTest, aRowsContextMenuDeletesThatRow)
{
    addFour();
    openSheet();
    // Row 1 is "c". It is not the row chosen at the opening, so this also shows that the menu acts
    // on the row under the pointer.
    click(rowItem(1), {}, Qt::RightButton);
    auto *deleteItem = view->rootObject()->findChild<QObject *>(QStringLiteral("deleteMenuItem"));
    ASSERT_NE(deleteItem, nullptr);
    auto *menu = deleteItem->parent();
    // A popup counts as opened only when its opening transition is over; a click before that might
    // miss the item.
    ASSERT_TRUE(runUntil([&] { return menu->property("opened").toBool(); }));
    click(qobject_cast<QQuickItem *>(deleteItem));
    EXPECT_EQ(listedCloudIDs(), QStringList({"d", "b", "a"}));
}

TEST_F(HistoryViewTest, aClickOpensTheMeetingsPageAndBackReturns)
{
    addMeeting(QStringLiteral("2025-03-05 15:07"),
               {{QStringLiteral("一"), QStringLiteral("One")}, {QStringLiteral("二"), QStringLiteral("Two")}});
    openSheet();
    click(rowItem(0));
    ASSERT_EQ(stackDepth(), 2);
    // The stack is busy while the page slides in, and the positions for the clicks below are only
    // right once it has settled.
    ASSERT_TRUE(runUntil([&] { return !item("stack")->property("busy").toBool(); }));
    auto *transcript = item("transcript");
    ASSERT_NE(transcript, nullptr);
    EXPECT_EQ(transcript->property("count").toInt(), 2);
    // A list with a top margin rests at a negative contentY: with a margin of 12 its top is at
    // -12.
    EXPECT_EQ(transcript->property("contentY").toReal(), -transcript->property("topMargin").toReal()); // at the top

    // The share button's first command.
    click(item("shareButton"));
    auto *copy = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("copyTranscript"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(runUntil([&] { return copy->parent()->property("opened").toBool(); }));
    click(copy);
    // Each line is its original above its translation, with an empty line between two lines of the
    // meeting.
    EXPECT_EQ(bench.desktop.copied, QStringList({QStringLiteral("一\nOne\n\n二\nTwo")}));

    click(item("backButton"));
    ASSERT_TRUE(runUntil([&] { return stackDepth() == 1; }));
}

TEST_F(HistoryViewTest, ctrlRRefreshesTheListAndDoneAsksToClose)
{
    signInAsBefore();
    addMeeting(QStringLiteral("2025-03-05 10:00"));
    openSheet();
    ASSERT_TRUE(runUntil([&] { return !sync.running(); })); // the opening sync

    // Scripted only after the opening sync is over, so the held answer goes to the refresh and not
    // to the opening.
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());
    QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(model->isRefreshing());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return !model->isRefreshing(); }));
    // One request from the opening and one from Ctrl+R.
    EXPECT_EQ(bench.service.count("GET", "/v1/meetings"), 2);

    // The signal is declared in QML, so there is no C++ member to point to and the spy needs the
    // name form.
    QSignalSpy dismissed(view->rootObject(), SIGNAL(dismissed()));
    click(item("doneButton"));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(HistoryViewTest, pullingTheListDownFarEnoughRefreshes)
{
    signInAsBefore();
    addFour();
    openSheet();
    ASSERT_TRUE(runUntil([&] { return !sync.running(); })); // the opening sync
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());

    // Presses inside the first row and moves down in ten steps, as a hand would; a distance of 200
    // gives steps of 20 pixels. The moves in between let the list recognize a drag instead of a
    // click.
    const auto pull = [&](int distance) {
        const QPoint start = rowItem(0)->mapToScene(QPointF(100, 10)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(view.get(), start + QPoint(0, distance * step / 10), 10);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(0, distance), 10);
    };
    pull(40); // not far enough
    EXPECT_FALSE(model->isRefreshing());
    // The list must have sprung back before the next pull, since that one takes its starting point
    // from the first row's position.
    ASSERT_TRUE(runUntil([&] { return !list()->property("moving").toBool(); }));
    pull(200);
    // The service holds its answer, so the refresh cannot end before this check.
    EXPECT_TRUE(model->isRefreshing());
    EXPECT_EQ(stackDepth(), 1); // a pull opens nothing
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return !model->isRefreshing(); }));
}
