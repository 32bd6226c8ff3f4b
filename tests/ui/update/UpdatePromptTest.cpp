/*
 * Drives the two update prompts through their real QML and checks what reaches a fake desktop, a
 * dismiss callback and a scripted service. Each test builds a model over the shared bench, shows
 * it in a window through a view helper, then sends mouse or key events and reads the effects back.
 * Models are declared before the views that use them, so the views are destroyed first. Events
 * have to be drained after input before results are read.
 */
#include "ui/update/RequiredUpdateModel.h"
#include "ui/update/UpdateBannerModel.h"

#include "services/update/UpdateChecker.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "ui/support/AppTestBench.h"
#include "ui/support/QmlTestEngine.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The tests compare the whole URL, so losing the query part on the way to the desktop would fail
// them.
const QUrl address(QStringLiteral("https://downloads.example.com/orvinta/2.0/orvinta-2.0.tar.gz?channel=stable"));
const QString versionPath = QStringLiteral("/v1/app/version");

// A prompt view in a window of its own, for clicks and keys.
class PromptView {
public:
    PromptView(QQmlEngine &engine, const char *file, QObject *model, QSize size)
    {
        window.resize(size);
        item.reset(qobject_cast<QQuickItem *>(createQml(
                       engine, QUrl(QStringLiteral("qrc:/Orvinta/qml/update/") + QLatin1String(file)),
                       {{QStringLiteral("model"), QVariant::fromValue(model)}})
                       .release()));
        // This sets only the visual parent, which puts the item in the window's scene; ownership
        // stays with the unique_ptr.
        item->setParentItem(window.contentItem());
        item->setSize(size);
        window.show();
        drainEvents();
    }

    void click(const char *objectName)
    {
        // Looks the button up by objectName and clicks its centre in scene coordinates: one of 100
        // by 30 with its corner at (300, 7) is pressed at (350, 22). A missing button ends only
        // this function, not the calling test, though the test is still marked as failed.
        auto *button = item->findChild<QQuickItem *>(QLatin1String(objectName));
        ASSERT_NE(button, nullptr) << objectName;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        drainEvents();
    }

    // Gives null when no descendant has that objectName, so callers assert before using the
    // result.
    QQuickItem *find(const char *objectName) const { return item->findChild<QQuickItem *>(QLatin1String(objectName)); }

    QQuickWindow window;
    // Declared after the window so that it is destroyed first, while the window's content item
    // still exists.
    std::unique_ptr<QQuickItem> item;
};

class UpdatePromptTest : public ::testing::Test {
protected:
    UpdateChecker &updates() { return bench.app().stores().updates(); }

    AppTestBench bench;
};

} // namespace

TEST_F(UpdatePromptTest, bothDownloadButtonsOpenExactlyTheAddressAndChangeNothing)
{
    int dismissals = 0;
    UpdateBannerModel banner(QStringLiteral("2.0"), address, *bench.desktop, [&] { ++dismissals; });
    PromptView bannerView(*bench.engine, "UpdateBanner.qml", &banner, {428, 44});
    bannerView.click("downloadButton");
    EXPECT_EQ(bench.desktop->opened, QList<QUrl>{address});
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(banner.latestVersion(), QStringLiteral("2.0"));
    bannerView.click("dismissButton");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(bench.desktop->opened.size(), 1);

    // Emptied so that the required view's downloads are counted from zero.
    bench.desktop->opened.clear();
    RequiredUpdateModel required(QStringLiteral("2.0"), address, *bench.desktop, updates());
    PromptView requiredView(*bench.engine, "RequiredUpdateView.qml", &required, {460, 660});
    requiredView.click("downloadButton");
    EXPECT_EQ(bench.desktop->opened, QList<QUrl>{address});
    // Return is the screen's default action.
    QTest::keyClick(&requiredView.window, Qt::Key_Return);
    drainEvents();
    // One entry comes from the click and one from Return. The extra parentheses keep the macro
    // from splitting the list at its comma.
    EXPECT_EQ(bench.desktop->opened, (QList<QUrl>{address, address}));
    EXPECT_FALSE(required.isChecking());
    EXPECT_EQ(bench.service.count(QStringLiteral("GET"), versionPath), 0);
}

// Where nothing on the desktop opens web pages, both prompts say so under their Download button, and a later
// Download that works takes the message away.
TEST_F(UpdatePromptTest, aDownloadThatNoBrowserOpensIsExplained)
{
    UpdateBannerModel banner(QStringLiteral("2.0"), address, *bench.desktop, [] {});
    RequiredUpdateModel required(QStringLiteral("2.0"), address, *bench.desktop, updates());
    PromptView bannerView(*bench.engine, "UpdateBanner.qml", &banner, {428, 44});
    PromptView requiredView(*bench.engine, "RequiredUpdateView.qml", &required, {460, 660});
    const QString noBrowser = QStringLiteral(
        "No web browser could be opened for the download. Set a default web browser, then try again.");
    for (PromptView *view : {&bannerView, &requiredView}) {
        auto *failure = view->find("downloadFailure");
        ASSERT_NE(failure, nullptr);
        EXPECT_FALSE(failure->isVisible());
        bench.desktop->opens = false;
        view->click("downloadButton");
        EXPECT_TRUE(failure->isVisible());
        EXPECT_EQ(failure->property("text").toString(), noBrowser);
        bench.desktop->opens = true;
        view->click("downloadButton");
        EXPECT_FALSE(failure->isVisible());
    }
}

TEST_F(UpdatePromptTest, checkAgainIsDisabledUntilItsCheckReturnsWhateverTheOutcome)
{
    RequiredUpdateModel required(QStringLiteral("2.0"), address, *bench.desktop, updates());
    PromptView view(*bench.engine, "RequiredUpdateView.qml", &required, {460, 660});
    auto *button = view.find("checkAgainButton");
    ASSERT_NE(button, nullptr);

    struct Outcome {
        const char *name;
        FakeService::Scripted reply;
    };
    const Outcome outcomes[] = {
        {"a reply", FakeService::Scripted::held()},
        {"a failure", [] {
             // The error reply is held too, so the checking state can be observed before the
             // failure arrives.
             auto failure = FakeService::Scripted::error(500, QStringLiteral("server_error"));
             failure.hold = true;
             return failure;
         }()},
    };
    // Runs on across outcomes because the service's count is not reset: 1 is expected in the first
    // round, 2 in the second.
    int requests = 0;
    for (const auto &outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        bench.service.script(QStringLiteral("GET"), versionPath, outcome.reply);
        view.click("checkAgainButton");
        EXPECT_TRUE(required.isChecking());
        EXPECT_FALSE(button->isEnabled());
        // Releasing before the request has reached the service would leave nothing to release.
        ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
        // Pressed again while it runs: nothing more is asked.
        required.checkAgain();
        // The direct call above bypasses the disabled button and tests the model itself; this
        // click tests the button.
        view.click("checkAgainButton");
        drainEvents();
        EXPECT_EQ(bench.service.count(QStringLiteral("GET"), versionPath), ++requests);

        bench.service.releaseHeld();
        ASSERT_TRUE(runUntil([&] { return !required.isChecking(); }));
        EXPECT_TRUE(button->isEnabled());
    }
}
