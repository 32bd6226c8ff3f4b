// A meeting a hostile service sent, with bidi controls in its texts, in the real application in a light and a dark
// desktop: the History row's preview and the meeting page's texts are drawn in the order their letters are stored
// (the controls written out), and the store keeps the texts as they came.
#include "StoredMeeting.h"

#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"
#include "ui/support/DrawnOrder.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class ReorderingTextsTest : public RealAppTest, public ::testing::WithParamInterface<const char *> {
protected:
    // Stores a finished meeting whose lines hold the reordering texts, each line's translation the next text.
    void storeHostileMeeting()
    {
        const QDateTime startedAt(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
        QDir().mkpath(QFileInfo(storePath()).path());
        auto store = ModelContext::open(storePath());
        auto meeting = std::make_shared<Meeting>(startedAt, 42, QStringLiteral("en"), QStringLiteral("ja"));
        meeting->setFinished(true);
        const QStringList texts = reorderingTexts();
        for (int i = 0; i < texts.size(); ++i) {
            std::make_shared<MeetingLine>(i, texts[(i + 1) % texts.size()], texts[i], false, startedAt.addSecs(i))
                ->setMeeting(meeting);
        }
        store->insert(meeting);
        store->save();
    }

    // Every text shown inside `object` reads in the order its letters are stored; returns how many there are.
    int expectReadInStoredOrder(const QString &object)
    {
        const QJsonArray shown = app->texts(object);
        for (const QJsonValue &text : shown) {
            const QString value = text.toObject().value(QStringLiteral("text")).toString();
            const auto [drawn, stored] = lettersDrawnAndStored(value);
            EXPECT_EQ(drawn, stored) << object.toStdString() << " shows " << value.toStdString();
        }
        return int(shown.size());
    }
};

} // namespace

TEST_P(ReorderingTextsTest, TheHistoryShowsThemInTheOrderTheirLettersAreStored)
{
    storeHostileMeeting();
    const bool dark = QByteArray(GetParam()) == "Dark";
    QProcessEnvironment environment;
    if (dark)
        environment.insert(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark"));
    ASSERT_NO_FATAL_FAILURE(launch(environment));

    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience, [&] {
        ScreenPixels::keepScreen(QStringLiteral("%1-reorderingTexts-list").arg(QString::fromLatin1(GetParam())));
        EXPECT_GE(expectReadInStoredOrder(QStringLiteral("meetingRow.0")), 3) << "start, preview and caption";
    }));
    // The page's rows come with its list's first layout, which can follow the page's buttons.
    const int texts = 2 * int(reorderingTexts().size());
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->texts(QStringLiteral("transcript")).size() >= texts; }, patience))
        << app->texts(QStringLiteral("transcript")).size() << " texts on the page";
    ScreenPixels::keepScreen(QStringLiteral("%1-reorderingTexts-page").arg(QString::fromLatin1(GetParam())));
    EXPECT_GE(expectReadInStoredOrder(QStringLiteral("transcript")), texts);
    EXPECT_EQ(app->quit(), 0);

    // The store still holds what came.
    auto store = ModelContext::open(storePath());
    const auto meetings = store->fetch();
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_EQ(meetings.front()->firstLine()->translation(), reorderingTexts().front());
}

INSTANTIATE_TEST_SUITE_P(Desktops, ReorderingTextsTest, ::testing::Values("Light", "Dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
