#include "platform/desktop/LinuxDesktop.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for the browser and the file manager that Qt would launch.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        // Handlers are process-wide, one per scheme, and Qt invokes "open" by name, so it must
        // stay a slot taking a QUrl.
        for (const char *scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        // Left registered, the "file" handler would still take folder URLs in the last test, which
        // needs opening to fail.
        for (const char *scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// A file manager on the session bus.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    // The slot's name and its two parameters form the D-Bus signature callers use, so the ignored
    // string must stay.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

} // namespace

TEST(LinuxDesktop, CopiesTextToTheClipboard)
{
    platform::LinuxDesktop desktop;
    desktop.copyText("Orvinta diagnostics\nline two");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Orvinta diagnostics\nline two");
}

TEST(LinuxDesktop, OpensAddressesThroughTheDesktop)
{
    OpenedUrls opened;
    platform::LinuxDesktop desktop;
    EXPECT_TRUE(desktop.openUrl(QUrl("https://api.example.org/v1/auth/google/start?challenge=abc")));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://api.example.org/v1/auth/google/start?challenge=abc")});
}

TEST(LinuxDesktop, RevealsAFileInTheFileManagerElseOpensItsFolder)
{
    OpenedUrls opened;
    QTemporaryDir dir;
    const QString file = dir.filePath("orvinta log.txt");
    platform::LinuxDesktop desktop;
    QList<bool> outcomes;
    const auto record = [&](bool shown) { outcomes.append(shown); };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        FileManager manager;
        // The object goes up before the name is claimed, so whoever sees the name finds the object
        // behind it.
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
        desktop.revealFile(file, record);
        EXPECT_TRUE(testing_support::runUntil([&] { return !outcomes.isEmpty(); }));
        EXPECT_EQ(outcomes, QList<bool>{true});
        // The space in the file name tests the encoding: "orvinta log.txt" must arrive as
        // "orvinta%20log.txt".
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
        // Gives a late folder opening the chance to be recorded before the list is checked for
        // being empty.
        testing_support::drainEvents();
        EXPECT_TRUE(opened.urls.isEmpty());
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");
    }

    // No file manager on the bus (or no bus at all): the folder is opened instead.
    outcomes.clear();
    desktop.revealFile(file, record);
    ASSERT_TRUE(testing_support::runUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    EXPECT_TRUE(testing_support::runUntil([&] { return !outcomes.isEmpty(); }));
    // True here too: the outcome tells that something was shown, not which way.
    EXPECT_EQ(outcomes, QList<bool>{true});
}

TEST(LinuxDesktop, SaysSoWhenNothingCanShowAFile)
{
    // No file manager on the bus, and no program on the path that opens folders.
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    platform::LinuxDesktop desktop;
    QList<bool> outcomes;
    desktop.revealFile(QTemporaryDir().filePath("orvinta.log"), [&](bool shown) { outcomes.append(shown); });
    const bool told = testing_support::runUntil([&] { return !outcomes.isEmpty(); });
    // Restored only after the wait, yet before the assertion, which would leave the function and
    // keep the empty path for later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(told);
    EXPECT_EQ(outcomes, QList<bool>{false});
}

#include "LinuxDesktopTest.moc"
