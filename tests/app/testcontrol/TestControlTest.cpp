/*
 * Sends JSON requests to a TestControl and checks both its reply and what the QML scene did. Most
 * tests call handle directly; the last one sends requests as lines over a local socket. The
 * control is not given the fixture's view, so it has to find windows and items by their object
 * names. The scene adds a different amount to one clicks property per source (1 button, 10
 * shortcut, 100 hidden button, 1000 accepted field), so a single number tells which handlers ran.
 */
#include "app/testcontrol/TestControl.h"

#include "support/EventLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace testing_support;

namespace {

// A window with a button, a hidden button, a text, a shortcut and two text fields (the first one focused).
class TestControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene travels inside a data URL, so no QML file is needed. Percent-encoding keeps
        // its line breaks, quotes and other special characters from being read as URL syntax.
        view.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(R"(
import QtQuick
import QtQuick.Controls
Item {
    id: root
    objectName: "root"
    width: 200; height: 100
    property int clicks: 0
    Button { objectName: "button"; x: 10; y: 10; width: 80; height: 30; text: "Press"; onClicked: root.clicks += 1 }
    Button { objectName: "hiddenButton"; visible: false; onClicked: root.clicks += 100 }
    Text { objectName: "label"; y: 60; text: "hello" }
    Shortcut { sequence: "Ctrl+Return"; onActivated: root.clicks += 10 }
    TextField { objectName: "field"; x: 100; y: 10; width: 90; focus: true; onAccepted: root.clicks += 1000 }
    TextField { objectName: "nextField"; x: 100; y: 50; width: 90 }
})").toUtf8().toPercentEncoding()));
        // A QML mistake ends the test here; otherwise rootObject would be null in the helpers
        // below.
        ASSERT_EQ(view.status(), QQuickView::Ready);
        // The frames reply lists its counts by window name, and the frame test looks this name up.
        view.setObjectName(QStringLiteral("main"));
        view.show();
        // Key and type requests name no object, so they need this window to be the active one.
        view.requestActivate();
        // The window system reports the exposure through events, so they have to run before an
        // item counts as shown.
        runUntil([&] { return view.isExposed(); });
    }

    int clicks() const { return view.rootObject()->property("clicks").toInt(); }
    // The name must belong to an item of the scene, as findChild gives null for an unknown one.
    QString fieldText(const char *name) const
    {
        return view.rootObject()->findChild<QObject *>(QString::fromLatin1(name))->property("text").toString();
    }

    // Names no object: the text goes to whatever holds the focus, and the reply tells which item
    // that was.
    QJsonObject type(const QString &text)
    {
        auto request = command("type");
        request.insert(QStringLiteral("text"), text);
        return control.handle(request);
    }

    // Leaves the object key out when there is no target, instead of sending an empty name. Callers
    // insert further keys, such as sequence or after, into the result.
    static QJsonObject command(const char *name, const char *object = nullptr)
    {
        QJsonObject request{{QStringLiteral("command"), QString::fromLatin1(name)}};
        if (object)
            request.insert(QStringLiteral("object"), QString::fromLatin1(object));
        return request;
    }

    // Declared before control, so the window is destroyed after it.
    QQuickView view;
    testcontrol::TestControl control;
};

TEST_F(TestControlTest, ClicksAVisibleItemAsThePointerWould)
{
    EXPECT_TRUE(control.handle(command("click", "button")).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(clicks(), 1);

    // The hidden button's handler would add 100, so a count still at 1 shows that the refused
    // click did not reach it.
    const auto hidden = control.handle(command("click", "hiddenButton"));
    EXPECT_FALSE(hidden.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(clicks(), 1);
}

TEST_F(TestControlTest, ReadsPropertiesAndFindsPlaces)
{
    auto read = command("read", "label");
    read.insert(QStringLiteral("property"), QStringLiteral("text"));
    EXPECT_EQ(control.handle(read).value(QStringLiteral("value")).toString(), "hello");
    // insert replaces the earlier key, so the same request now asks for a property the label
    // lacks. That has to be a refusal, not an empty value.
    read.insert(QStringLiteral("property"), QStringLiteral("noSuchProperty"));
    EXPECT_FALSE(control.handle(read).value(QStringLiteral("ok")).toBool());

    const auto place = control.handle(command("find", "button"));
    EXPECT_TRUE(place.value(QStringLiteral("visible")).toBool());
    EXPECT_TRUE(place.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(place.value(QStringLiteral("width")).toDouble(), 80);
    // Places are given in screen coordinates: the button's 10 in the scene is shifted by where the
    // window stands.
    EXPECT_EQ(place.value(QStringLiteral("x")).toDouble(), view.mapToGlobal(QPoint(10, 10)).x());
    EXPECT_FALSE(control.handle(command("find", "hiddenButton")).value(QStringLiteral("visible")).toBool());
}

// A window that was just asked to show has not yet been given its size by the window system nor drawn: its
// items stand at no place a user could see or click (a row as wide as its list is 0 pixels wide). They count as
// shown, and take clicks, once the window is on the screen; an item of no size is never shown.
TEST_F(TestControlTest, AnItemIsShownOnceItsWindowIsOnTheScreenAndItHasASize)
{
    QQuickView opening;
    // The root declares no size and takes the view's, so the width of wideRow depends on the
    // window having its size.
    opening.setResizeMode(QQuickView::SizeRootObjectToView);
    opening.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(R"(
import QtQuick
Item {
    objectName: "openingRoot"
    property int clicks: 0
    Rectangle {
        objectName: "wideRow"; width: parent.width; height: 30
        MouseArea { anchors.fill: parent; onClicked: parent.parent.clicks += 1 }
    }
    Item { objectName: "noSize"; y: 40 }
})").toUtf8().toPercentEncoding()));
    ASSERT_EQ(opening.status(), QQuickView::Ready);
    opening.setGeometry(QRect(QPoint(0, 0), QSize(200, 80)));
    opening.show();
    // The test runs no events between show and these two requests, so they meet the window while
    // it is still opening.
    EXPECT_FALSE(control.handle(command("find", "wideRow")).value(QStringLiteral("visible")).toBool())
        << "shown before its window is on the screen";
    EXPECT_FALSE(control.handle(command("click", "wideRow")).value(QStringLiteral("ok")).toBool());

    ASSERT_TRUE(runUntil([&] { return opening.isExposed(); }));
    EXPECT_TRUE(control.handle(command("find", "wideRow")).value(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(control.handle(command("find", "noSize")).value(QStringLiteral("visible")).toBool());
    const auto click = control.handle(command("click", "wideRow"));
    EXPECT_TRUE(click.value(QStringLiteral("ok")).toBool());
    // The request names the row, but the press lands on the MouseArea that fills it, and the reply
    // reports the item that really took it.
    EXPECT_EQ(click.value(QStringLiteral("pressTakenBy")).toString(), "QQuickMouseArea");
    EXPECT_EQ(opening.rootObject()->property("clicks").toInt(), 1);
}

TEST_F(TestControlTest, PressesKeysInTheActiveWindow)
{
    auto key = command("key");
    key.insert(QStringLiteral("sequence"), QStringLiteral("Ctrl+Return"));
    EXPECT_TRUE(control.handle(key).value(QStringLiteral("ok")).toBool());
    // Exactly 10 means that the shortcut took the keys and the focused field did not accept them
    // as a plain Return, which would add 1000.
    EXPECT_EQ(clicks(), 10);
}

TEST_F(TestControlTest, TypesTextIntoTheFocusedItemAsAKeyboardWould)
{
    // What a user pastes by hand, capitals, letters beyond ASCII and one beyond the 16-bit range: each arrives
    // as its own key and text, and the field shows the text unchanged.
    for (const QString &text : {QStringLiteral("123-456"), QStringLiteral("Ana@Example.org"),
                               QStringLiteral("naïve façade €5"), QString::fromUtf8("note \xF0\x9F\x8E\xB5")}) {
        // Empties the field so that each round compares its own text alone.
        view.rootObject()->findChild<QObject *>(QStringLiteral("field"))->setProperty("text", QString());
        const auto reply = type(text);
        ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool())
            << text.toStdString() << ": " << reply.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_EQ(reply.value(QStringLiteral("object")).toString(), "field");
        // A QString holds a character beyond the 16-bit range as two code units, so equality also
        // shows that the pair arrived whole and in order.
        EXPECT_EQ(fieldText("field"), text);
    }
    // No text holds a line break, so a count other than 0 would mean that some character set off
    // the button, the shortcut or the field's accept.
    EXPECT_EQ(clicks(), 0);
}

TEST_F(TestControlTest, TypedReturnAndTabActAsTheirKeys)
{
    // Return accepts the field; Tab moves the focus, and the rest of the text follows it to the next field.
    EXPECT_TRUE(type(QStringLiteral("ab\ncd\tef")).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(clicks(), 1000);
    // Return leaves the focus where it is, so cd joins ab in the same field. Neither the Return
    // nor the Tab ends up as a character in a text.
    EXPECT_EQ(fieldText("field"), "abcd");
    EXPECT_EQ(fieldText("nextField"), "ef");
}

TEST_F(TestControlTest, TypingWithNothingFocusedFailsInsteadOfDroppingTheText)
{
    view.rootObject()->findChild<QQuickItem *>(QStringLiteral("field"))->setFocus(false);
    // Qt Quick falls back to the window's content item when no item holds the focus. Checking this
    // first makes sure that the refusal below has the intended cause.
    ASSERT_EQ(view.activeFocusItem(), view.contentItem());
    EXPECT_FALSE(type(QStringLiteral("lost")).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(fieldText("field"), "");
    EXPECT_EQ(fieldText("nextField"), "");
}

TEST_F(TestControlTest, CountsTheFramesEachWindowDraws)
{
    // Each call also checks that the total equals the count of main, which holds because the
    // fixture's window is the only one here.
    const auto frames = [&] {
        const auto reply = control.handle(command("frames"));
        EXPECT_TRUE(reply.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(reply.value(QStringLiteral("total")).toInteger(),
                  reply.value(QStringLiteral("windows")).toObject().value(QStringLiteral("main")).toInteger());
        return reply.value(QStringLiteral("total")).toInteger();
    };
    const qint64 before = frames();
    // On Linux steady_clock reads CLOCK_MONOTONIC, so these milliseconds can be compared with the
    // times in the reply.
    const auto now = [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    // Taken before the text changes, so a frame drawn for the change cannot carry an earlier time.
    const double changed = now();
    // A change of what the window shows draws a frame, which the count sees.
    view.rootObject()->findChild<QObject *>(QStringLiteral("label"))->setProperty("text", QStringLiteral("changed"));
    EXPECT_TRUE(runUntil([&] { return frames() > before; }));

    // When each frame after `before` was drawn, on the clock CLOCK_MONOTONIC, in milliseconds.
    auto request = command("frameTimes", "label");
    request.insert(QStringLiteral("after"), before);
    const auto times = control.handle(request);
    ASSERT_TRUE(times.value(QStringLiteral("ok")).toBool()) << times.value(QStringLiteral("error")).toString().toStdString();
    const QJsonArray drawn = times.value(QStringLiteral("times")).toArray();
    ASSERT_FALSE(drawn.isEmpty());
    // after is exclusive: if before is 7, the first frame listed is number 8.
    EXPECT_EQ(times.value(QStringLiteral("first")).toInteger(), before + 1);
    // The first frame must not predate the change and the last must not lie in the future, which
    // also shows that both sides use the same clock and unit.
    EXPECT_GE(drawn.first().toDouble(), changed);
    EXPECT_LE(drawn.last().toDouble(), now());
}

TEST_F(TestControlTest, RefusesWhatItCannotDo)
{
    // In turn: an object that does not exist, an unknown command, a key request without its
    // sequence and a type request without its text. Each reply must also give a reason in error.
    for (const auto &request :
         {command("click", "nobody"), command("jump", "button"), command("key"), command("type")}) {
        const auto reply = control.handle(request);
        EXPECT_FALSE(reply.value(QStringLiteral("ok")).toBool());
        EXPECT_FALSE(reply.value(QStringLiteral("error")).toString().isEmpty());
    }
}

TEST_F(TestControlTest, AnswersEachLineOfItsSocket)
{
    QTemporaryDir folder;
    // The socket lies in a folder of its own, so test runs at the same time do not meet on one
    // path.
    const QString path = folder.filePath(QStringLiteral("control"));
    ASSERT_TRUE(control.listen(path));
    QLocalSocket client;
    client.connectToServer(path);
    // Client and control share this thread, so neither gets further unless the event loop runs.
    ASSERT_TRUE(runUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));

    // Both lines go out in one write, so the control has to split what it reads at the line
    // breaks. The broken second line must get an answer too.
    client.write(QJsonDocument(command("click", "button")).toJson(QJsonDocument::Compact) + "\nnot json\n");
    QList<QJsonObject> replies;
    ASSERT_TRUE(runUntil([&] {
        // Replies may arrive over several wake-ups, so each look takes the complete lines there
        // are and adds them to those already gathered.
        while (client.canReadLine())
            replies << QJsonDocument::fromJson(client.readLine()).object();
        return replies.size() == 2;
    }));
    EXPECT_TRUE(replies[0].value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(replies[1].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(clicks(), 1);
}

} // namespace
