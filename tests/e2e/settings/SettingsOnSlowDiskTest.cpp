// The settings file of the real application on a disk whose every sync takes a while (the preloaded slow-sync
// library): the window never waits for it, at start-up, on a choice or at quit, and the file still holds what was
// chosen, for this process's next launch and for any other that reads it.
#include "support/testcontrol/RealAppTest.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// One sync the slow-sync library wrote down.
struct Sync {
    QString thread; // "main" or "other"
    QString path;
};

class SettingsOnSlowDiskTest : public RealAppTest {
protected:
    QString configFolder() const { return home.filePath(QStringLiteral("config/Orvinta")); }
    QString settingsPath() const { return configFolder() + QStringLiteral("/settings.ini"); }

    // Launches the program with every sync of its own waiting `syncMs`.
    void launchOnSlowDisk(int syncMs)
    {
        QProcessEnvironment slow;
        slow.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVINTA_SLOW_SYNC));
        slow.insert(QStringLiteral("ORVINTA_SLOW_SYNC_MS"), QString::number(syncMs));
        slow.insert(QStringLiteral("ORVINTA_SYNC_LOG"), m_syncLog);
        launch(slow);
    }

    // The syncs of files in the configuration folder (the settings, their lock, their temporary copy).
    QList<Sync> settingsSyncs() const
    {
        QList<Sync> syncs;
        QFile log(m_syncLog);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return syncs;
        for (const QString &line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(' ');
            if (fields.size() < 6)
                continue;
            const QString path = fields.mid(5).join(' ');
            if (path.startsWith(configFolder() + '/'))
                syncs.append({fields[3], path});
        }
        return syncs;
    }

    // What the settings file holds for `key`, read as another process reads it.
    QString stored(const QString &key) const
    {
        QSettings file(settingsPath(), QSettings::IniFormat);
        return file.value(key).toString();
    }

    QString m_syncLog = home.filePath(QStringLiteral("syncs.log"));
};

TEST_F(SettingsOnSlowDiskTest, TheMainThreadNeverSyncsTheSettingsAndTheFileHoldsEveryChoice)
{
    ASSERT_NO_FATAL_FAILURE(launchOnSlowDisk(50));
    choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.microphone"));
    // Another process reading the file meanwhile sees the choice, without the program quitting first.
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return stored(QStringLiteral("audioSource")) == "\"microphone\""; }))
        << "settings.ini holds audioSource=" << stored(QStringLiteral("audioSource")).toStdString();
    ASSERT_EQ(app->quit(), 0) << errors().toStdString();

    QStringList onMain;
    const auto syncs = settingsSyncs();
    for (const Sync &sync : syncs) {
        if (sync.thread == QLatin1String("main"))
            onMain << sync.path;
    }
    EXPECT_TRUE(onMain.isEmpty()) << "the main thread waited for " << onMain.size()
                                  << " syncs of the settings: " << onMain.join(", ").toStdString();
    EXPECT_FALSE(syncs.isEmpty()) << "the settings were never synced: a power cut would lose them all";
    // What the run wrote, last of all at its quit, is in the file for the next launch.
    EXPECT_EQ(stored(QStringLiteral("audioSource")), QStringLiteral("\"microphone\""));
    EXPECT_EQ(stored(QStringLiteral("lastRunEndedCleanly")), QStringLiteral("true"));
}

// Killed while a write of the settings waits for its syncs (its lock file exists from before the new file is
// written until it has replaced the old one): the file is whole, holding what it held before or the new choice.
TEST_F(SettingsOnSlowDiskTest, AKillInTheMiddleOfAWriteLeavesTheFileWhole)
{
    ASSERT_NO_FATAL_FAILURE(launchOnSlowDisk(2000));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return stored(QStringLiteral("lastRunEndedCleanly")) == "false"; },
                                        patience))
        << "the start-up's clean-quit mark never reached the file";
    choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.microphone"));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return QFile::exists(settingsPath() + QStringLiteral(".lock")); },
                                        patience))
        << "no write of the settings began";
    kill();

    QSettings file(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(file.status(), QSettings::NoError);
    EXPECT_EQ(file.value(QStringLiteral("lastRunEndedCleanly")).toString(), QStringLiteral("false"));
    const QString source = file.value(QStringLiteral("audioSource")).toString();
    EXPECT_TRUE(source.isEmpty() || source == QStringLiteral("\"microphone\""))
        << "settings.ini holds audioSource=" << source.toStdString();
}

} // namespace
