/*
 * Checks how the desktop's hints add up to a dark or light preference, first as plain values and
 * then with a live object. The plain tests cover the order of precedence, the theme names and the
 * parsing of GTK's settings file. The last test puts a fake portal on the session bus and follows
 * the object from the file's values to the portal's answer. The fake is a QObject declared in a
 * source file, so the moc output has to be included at the end.
 */
#include "platform/desktop/DesktopAppearance.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::AppearanceHints;
using Scheme = AppearanceHints::ColorScheme;

namespace {

TEST(AppearanceHints, TheColorSchemePreferenceDecidesBeforeTheGtkTheme)
{
    // The hints are listed from strongest to weakest: the portal's scheme, GNOME's preference,
    // then the GTK theme name and GTK's own dark flag. A level without an opinion passes the
    // decision on, so "default" with "Yaru-dark" is dark, while "prefer-light" stops before
    // "Adwaita:dark" is looked at.
    const struct {
        const char *name;
        AppearanceHints hints;
        bool dark;
    } cases[] = {
        {"nothing said", {}, false},
        {"the portal prefers dark", {Scheme::dark, {}, {}, false}, true},
        {"the portal prefers light over a dark GTK theme", {Scheme::light, {}, "Adwaita-dark", true}, false},
        {"GNOME prefers dark", {Scheme::noPreference, "prefer-dark", "Adwaita", false}, true},
        {"GNOME's default leaves it to the theme", {Scheme::noPreference, "default", "Yaru-dark", false}, true},
        {"GNOME prefers light over a dark theme", {Scheme::noPreference, "prefer-light", "Adwaita:dark", false}, false},
        {"a dark GTK theme", {Scheme::noPreference, {}, "Adwaita:dark", false}, true},
        {"GTK's settings prefer dark", {Scheme::noPreference, {}, "Adwaita", true}, true},
        {"a light GTK theme", {Scheme::noPreference, {}, "Adwaita", false}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.hints.prefersDark(), c.dark) << c.name;
}

TEST(AppearanceHints, KnowsDarkThemesByName)
{
    // "dark" counts in any case, but only as a whole word set off by a colon, hyphen, underscore
    // or the end of the name. "Arc-Dark-solid" matches, while "Darkly" and "Arc-Darker-ish" don't.
    for (const char *dark : {"Adwaita:dark", "Adwaita-dark", "Yaru-Dark", "Arc-Dark-solid", "Breeze_Dark", "dark"})
        EXPECT_TRUE(AppearanceHints::isDarkThemeName(QString::fromLatin1(dark))) << dark;
    for (const char *light : {"", "Adwaita", "Darkly", "Adwaita:light", "Arc-Darker-ish", "Kdarkish"})
        EXPECT_FALSE(AppearanceHints::isDarkThemeName(QString::fromLatin1(light))) << light;
}

TEST(AppearanceHints, ReadsGtkSettingsOfItsSettingsGroupOnly)
{
    AppearanceHints hints;
    // The theme in the foreign group must not leak in, the line starting with # is a comment, and
    // the blanks around "Adwaita" must be trimmed.
    AppearanceHints::readGtkSettings("[Other]\ngtk-theme-name=Wrong-dark\n"
                                     "[Settings]\n# gtk-application-prefer-dark-theme=1\n"
                                     "gtk-theme-name = Adwaita \ngtk-application-prefer-dark-theme=true\n",
                                     hints);
    EXPECT_EQ(hints.gtkTheme, "Adwaita");
    EXPECT_TRUE(hints.gtkPrefersDark);
    AppearanceHints zero;
    AppearanceHints::readGtkSettings("[Settings]\ngtk-application-prefer-dark-theme=0\n", zero);
    EXPECT_FALSE(zero.gtkPrefersDark);
}

// The desktop portal's Settings interface, with values the test sets.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariant> values; // "<group> <key>"

public slots:
    // As older portals do, the value comes wrapped in one variant more.
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message)
    {
        const auto found = values.find(group + ' ' + key);
        if (found == values.end()) {
            // Without this Qt would also send the return value as a normal reply. With it, the
            // error is the only answer and the empty value returned below is ignored.
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

TEST(DesktopAppearance, ThePortalsPreferenceComesAfterGtksSettingsAndDecides)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus: run the tests through scripts/test";
    // The process id keeps the name unique, so test runs sharing a session bus don't compete for
    // it.
    const QString service = QStringLiteral("org.orvinta.test.Portal%1").arg(QCoreApplication::applicationPid());
    FakePortal portal;
    // In the portal's color-scheme setting 1 means "prefer dark". The value is an unsigned
    // integer, hence 1u.
    portal.values[QStringLiteral("org.freedesktop.appearance color-scheme")] = 1u;
    // The object is registered before the name, so whoever sees the service can already reach it.
    ASSERT_TRUE(bus.registerObject(QString::fromLatin1(platform::DesktopAppearance::portalPath), &portal,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    QTemporaryDir config;
    QFile settings(config.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\ngtk-theme-name=Adwaita\n");
    // Closing writes out the buffered text, which must be in the file before the object below
    // reads it.
    settings.close();

    platform::DesktopAppearance appearance(QString(), settings.fileName(), nullptr, service);
    EXPECT_EQ(appearance.hints().gtkTheme, "Adwaita");
    // No event loop has run since the constructor, so only the file's theme counts yet. Waiting
    // below lets the portal's answer arrive and override it.
    EXPECT_FALSE(appearance.hints().prefersDark()) << "before the portal answers, GTK's settings stand";
    ASSERT_TRUE(testing_support::runUntil([&] { return appearance.hints().prefersDark(); }));

    // The portal is a local object, so it is taken off the bus before it goes out of scope.
    bus.unregisterService(service);
    bus.unregisterObject(QString::fromLatin1(platform::DesktopAppearance::portalPath));
}

} // namespace

#include "DesktopAppearanceTest.moc"
