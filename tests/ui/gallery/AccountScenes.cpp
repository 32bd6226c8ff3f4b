// Scenes of the account sheet: the sign-in page (as opened, waiting for Google, with a failed step, the code
// step with its countdown) and the signed-in form with each state of the backup row and with a session that no
// keyring could keep.
#include "Gallery.h"
#include "Scenes.h"

#include "ui/account/EmailSignInModel.h"

#include "support/EventLoop.h"
#include "ui/support/AccountSheetStores.h"

#include <QQuickItem>

#include <cstdio>

using namespace std::chrono_literals;
using testing_support::FakeService;

namespace gallery {

namespace {

void expect(bool condition, const char *what)
{
    if (!condition)
        std::fprintf(stderr, "account scenes: %s did not happen\n", what);
}

} // namespace

void addAccountScenes(Gallery &gallery)
{
    testing_support::AccountSheetStores sheetStores;
    testing_support::AccountTestBench &bench = sheetStores.bench;
    AccountStore &account = sheetStores.account;
    CloudSync &sync = sheetStores.sync;
    const QUrl sheet(QStringLiteral("qrc:/gallery/AccountSheet.qml"));
    const QVariantMap stores = sheetStores.properties();
    const auto runSync = [&] { testing_support::await(sync.sync()); };

    gallery.render(QStringLiteral("account-signed-out"), sheet, stores, true);

    gallery.render(QStringLiteral("account-code-step"), sheet, stores, true, [&](QQuickItem &root) {
        bench.clock.advance(60s); // past the service's resend window of the scene drawn before
        auto *form = root.findChild<EmailSignInModel *>();
        form->setClock(bench.clock);
        form->setEmail(QStringLiteral("person@example.com"));
        form->sendCode();
        expect(testing_support::runUntil([form] { return !form->isWorking(); }), "the code request");
        form->codeChanged(QStringLiteral("4242"));
        bench.clock.advance(18s);
    });

    bench.desktop.opens = false;
    account.signInWithGoogle();
    gallery.render(QStringLiteral("account-google-no-browser"), sheet, stores);
    bench.desktop.opens = true;

    account.signInWithGoogle();
    gallery.render(QStringLiteral("account-google-waiting"), sheet, stores);
    account.signInTask()->cancel();
    expect(testing_support::runUntil([&] { return !account.isSigningIn(); }), "the end of the Google sign-in");

    bench.service.script(QStringLiteral("POST"), QStringLiteral("/v1/auth/email/code"),
                         FakeService::Scripted::error(429, QStringLiteral("rate_limited")));
    testing_support::await(account.requestEmailCode(QStringLiteral("person@example.com")));
    gallery.render(QStringLiteral("account-sign-in-error"), sheet, stores);

    bench.service.accounts().user(QStringLiteral("person@example.com"), QStringLiteral("Ada Lovelace"));
    bench.clock.advance(60s); // past the service's resend window of the code step above
    bench.signIn();
    gallery.render(QStringLiteral("account-signed-in"), sheet, stores, true);

    runSync();
    gallery.render(QStringLiteral("account-signed-in-up-to-date"), sheet, stores);

    bench.service.script(QStringLiteral("GET"), QStringLiteral("/v1/meetings"), FakeService::Scripted::held());
    auto running = sync.sync();
    expect(testing_support::runUntil([&] { return bench.service.heldCount() == 1; }), "the held sync");
    gallery.render(QStringLiteral("account-signed-in-syncing"), sheet, stores);
    bench.service.releaseHeld();
    testing_support::await(std::move(running));

    // A failure whose text is longer than the row's two lines.
    bench.service.script(QStringLiteral("GET"), QStringLiteral("/v1/meetings"),
                         FakeService::Scripted::error(503, QStringLiteral("maintenance_window_in_progress_for_the_"
                                                                          "meeting_backup_service_please_retry")));
    runSync();
    gallery.render(QStringLiteral("account-signed-in-failed"), sheet, stores);

    testing_support::await(account.signOut());
    bench.signIn(QStringLiteral("no-name@example.com"));
    gallery.render(QStringLiteral("account-signed-in-without-name"), sheet, stores);

    // No keyring could keep the session: the user row says that it ends with the application.
    testing_support::await(account.signOut());
    bench.secrets.setReachable(false);
    bench.signIn();
    expect(testing_support::runUntil([&] { return account.sessionSaveFailed(); }), "the failed session save");
    gallery.render(QStringLiteral("account-signed-in-not-remembered"), sheet, stores);
}

} // namespace gallery
