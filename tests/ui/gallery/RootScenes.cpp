// Scenes of the main window's content: the main screen (signed out and in, with and without the update banner),
// the banner alone, and the required-update screen (idle and while its check runs).
#include "Gallery.h"
#include "Scenes.h"

#include "services/update/UpdateChecker.h"
#include "support/EventLoop.h"
#include "ui/app/AppEnvironment.h"
#include "ui/root/RootViewModel.h"
#include "ui/support/AppTestBench.h"
#include "ui/update/RequiredUpdateModel.h"
#include "ui/update/UpdateBannerModel.h"

namespace gallery {

namespace {

const QString downloadURL = QStringLiteral("https://downloads.example.com/orvinta/2.0/");
const QString versionPath = QStringLiteral("/v1/app/version");

QUrl scene(const char *file)
{
    return QUrl(QStringLiteral("qrc:/gallery/") + QLatin1String(file));
}

QUrl view(const char *path)
{
    return QUrl(QStringLiteral("qrc:/Orvinta/qml/") + QLatin1String(path));
}

// Builds the properties of InWindow.qml around a view: the outer map is for the scene, and the
// nested `properties` are the view's own. Callers with a smaller view give its size, such as 428
// by 44 for the banner.
QVariantMap inWindow(const char *path, const QVariantMap &properties, int width = 460, int height = 660)
{
    return {{QStringLiteral("screen"), view(path)},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("contentWidth"), width},
            {QStringLiteral("contentHeight"), height}};
}

// The application's own root view and environment, over the bench's stores.
void renderMainScreens(Gallery &gallery)
{
    testing_support::AppTestBench bench;
    // Up to date at launch.
    bench.service.appVersion().set(UpdateChecker::shortVersion(), QStringLiteral("0.0.1"), downloadURL);
    // The version answer above has to be in place before this, because the check at launch asks
    // for it.
    bench.showMainWindow();
    auto &app = bench.app();
    auto &stores = app.stores();
    // Waits for the launch check's request, the first one to this path, so that the first picture
    // is not drawn ahead of it.
    testing_support::runUntil([&] { return bench.service.count(QStringLiteral("GET"), versionPath) == 1; });
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue(app.rootView())},
                                 {QStringLiteral("app"), QVariant::fromValue(app.environment())}};
    const auto render = [&](const QString &name) {
        gallery.render(name, scene("InWindow.qml"), inWindow("root/RootView.qml", properties), true);
    };
    render(QStringLiteral("main-empty"));

    bench.service.appVersion().set(QStringLiteral("2.0"), QStringLiteral("0.0.1"), downloadURL);
    // The check is awaited, so the stores know the newer version before the scene is drawn.
    testing_support::await(stores.updates().check());
    render(QStringLiteral("main-update-available"));

    // Comes last because the bench stays signed in; the newer version is still set as well.
    bench.signIn();
    render(QStringLiteral("main-signed-in"));
}

void renderPrompts(Gallery &gallery)
{
    testing_support::AppTestBench bench;
    UpdateBannerModel banner(QStringLiteral("2.0"), QUrl(downloadURL), *bench.desktop, [] {});
    gallery.render(QStringLiteral("update-banner"), scene("InWindow.qml"),
                   inWindow("update/UpdateBanner.qml", {{QStringLiteral("model"), QVariant::fromValue(&banner)}},
                            428, 44),
                   true);

    auto &updates = bench.app().stores().updates();
    RequiredUpdateModel required(QStringLiteral("2.0"), QUrl(downloadURL), *bench.desktop, updates);
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue(&required)}};
    gallery.render(QStringLiteral("required-update"), scene("InWindow.qml"),
                   inWindow("update/RequiredUpdateView.qml", properties), true);

    // While "Check Again" waits for the service.
    bench.service.script(QStringLiteral("GET"), versionPath,
                         testing_support::FakeService::Scripted::held());
    // The held answer has to be scripted before this call. It keeps the request open, so the
    // checking state lasts through all three passes.
    required.checkAgain();
    gallery.render(QStringLiteral("required-update-checking"), scene("InWindow.qml"),
                   inWindow("update/RequiredUpdateView.qml", properties));
    bench.service.releaseHeld();
    // Lets the check finish while the model and the bench still exist; both are destroyed when the
    // function returns.
    testing_support::runUntil([&] { return !required.isChecking(); });
}

} // namespace

// The two groups use a bench each, so no account, version answer or held request passes from one
// to the other.
void addRootScenes(Gallery &gallery)
{
    renderPrompts(gallery);
    renderMainScreens(gallery);
}

} // namespace gallery
