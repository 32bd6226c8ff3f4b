// The account sheet's view wired to its rules, driven with the mouse and the keyboard: the e-mail and code
// fields, the page switch, "Done" and the Google sign-in it ends.
#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"
#include "ui/diagnostics/FakeDiagnosticReports.h"
#include "ui/support/QmlTestEngine.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::runUntil;

namespace {

// Loads the real QML page into a window and sends it real mouse and key events. The engine is
// declared before the view, so the view and its items are destroyed while their engine still
// exists.
class AccountViewQmlTest : public testing_support::AccountTest {
protected:
    AccountViewQmlTest()
    {
        // Initial properties are applied while the root object is being created, so they have to
        // be set before `setSource`.
        view.setInitialProperties({{"account", QVariant::fromValue(&store())},
                                   {"sync", QVariant::fromValue(&sync)},
                                   {"reports", QVariant::fromValue(&reports)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(420, 560);
        view.setSource(QUrl("qrc:/Orvinta/qml/account/AccountView.qml"));
        view.show();
        // Items get active focus only in an active window, and the typed keys go to the item that
        // has it, so the constructor waits for the activation.
        view.requestActivate();
        runUntil([this] { return view.isActive(); });
    }

    // `rootObject()` is null when the page could not be loaded, so the tests assert it before they
    // use any of these helpers.
    QQuickItem *item(const char *name) { return view.rootObject()->findChild<QQuickItem *>(name); }
    bool shows(const char *name)
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name;
        // The click goes to the middle of the item, in scene coordinates, which are also those of
        // the window that receives it.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    void type(const char *keys)
    {
        for (const char *key = keys; *key; ++key)
            QTest::keyClick(&view, *key);
    }
    // The item must exist; unlike `shows`, this does not check for null.
    QString text(const char *name) { return item(name)->property("text").toString(); }

    core::MemorySettings settings;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&bench.clock, false, {}});
    CloudSync sync{*context, bench.makeStore(), settings, bench.clock};
    testing_support::FakeDiagnosticReports reports{bench.desktop, bench.clock};
    std::unique_ptr<QQmlEngine> engine = testing_support::makeQmlEngine();
    QQuickView view{engine.get(), nullptr};
};

// The leading space and the capitals must be gone from the address in the request, which is read
// at the end.
TEST_F(AccountViewQmlTest, ACodeTypedWithOtherCharactersSignsInOnceAndTheFormReplacesThePage)
{
    ASSERT_TRUE(view.rootObject());
    ASSERT_TRUE(shows("signedOutPage"));
    bench.service.accounts().setNextEmailCode("123456");

    click("emailField");
    type(" Person@Example.com");
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return shows("codeField"); }));
    EXPECT_FALSE(item("emailField")->isEnabled());
    // The field can be visible before it has the focus, and keys typed in between would go
    // elsewhere.
    ASSERT_TRUE(runUntil([this] { return item("codeField")->hasActiveFocus(); })) << "the code field takes the focus";

    // The letters and the hyphen are dropped, which leaves four digits. The two typed next make
    // six, and that alone starts the verification, without Return or a click.
    type("12a-34x");
    EXPECT_EQ(text("codeField"), "1234") << "what the filter dropped leaves the field";
    type("56");
    ASSERT_TRUE(runUntil([this] { return store().user().has_value(); }));
    ASSERT_TRUE(runUntil([this] { return shows("signedInForm"); }));
    EXPECT_EQ(bench.service.count("POST", "/v1/auth/email/verify"), 1);
    EXPECT_EQ(bench.service.requests("POST", "/v1/auth/email/code").last().json().toObject().value("email"),
              "person@example.com");
}

TEST_F(AccountViewQmlTest, DoneClosesTheSheetAndTheWaitingGoogleSignInEndsWithIt)
{
    ASSERT_TRUE(view.rootObject());
    click("googleButton");
    ASSERT_TRUE(store().isSigningIn());
    EXPECT_TRUE(shows("cancelSignIn"));
    EXPECT_FALSE(item("googleButton")->isEnabled());

    click("doneButton");
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(store().isSigningIn()) << "still waiting while the sheet's content exists";
    view.setSource({}); // the sheet removes its content when it closes
    ASSERT_TRUE(runUntil([this] { return !store().isSigningIn(); }));
    // An ending caused by closing the sheet is not a failure, so no message may be left in the
    // store.
    EXPECT_FALSE(store().errorMessage());
}

} // namespace
