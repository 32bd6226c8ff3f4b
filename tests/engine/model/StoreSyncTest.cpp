// Which thread waits for the disk while a meeting's lines are saved. This program's own fsync and fdatasync stand
// in for the C library's (SQLite calls them through the dynamic linker), count the calls per thread and then do
// the real call.
#include "engine/model/ModelContext.h"
#include "engine/model/SqliteDatabase.h"
#include "support/EventLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <dlfcn.h>

namespace {

std::atomic<int> savingThreadSyncs{0};
std::atomic<int> otherThreadSyncs{0};
std::atomic<std::thread::id> savingThread{};

void countSync()
{
    (std::this_thread::get_id() == savingThread.load() ? savingThreadSyncs : otherThreadSyncs)++;
}

template<typename F>
F *real(const char *name)
{
    return reinterpret_cast<F *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    countSync();
    static auto *const call = real<int(int)>("fsync");
    return call(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    countSync();
    static auto *const call = real<int(int)>("fdatasync");
    return call(fd);
}

TEST(StoreSync, SavingLinesNeverWaitsForTheDiskOnTheSavingThreadAndACheckpointDoesElsewhere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    auto context = ModelContext::open(path, {nullptr, false, std::chrono::seconds(1)});
    ASSERT_FALSE(context->isInMemory());
    auto meeting = std::make_shared<Meeting>(t0, 0, QStringLiteral("en"), QStringLiteral("ja"));
    meeting->setFinished(false);
    context->insert(meeting);
    context->save();

    savingThread = std::this_thread::get_id();
    savingThreadSyncs = 0;
    // Enough lines, each saved on its own as a meeting saves them, for the journal to ask for checkpoints.
    constexpr int lines = 2000;
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_shared<MeetingLine>(i, QStringLiteral("line %1 of what was said").arg(i), QString(),
                                                  false, t0.addSecs(i));
        line->setMeeting(meeting);
        context->insert(line);
        context->save();
    }
    EXPECT_EQ(savingThreadSyncs.load(), 0) << "a save waited for the disk";
    EXPECT_TRUE(testing_support::runUntil([] { return otherThreadSyncs.load() > 0; })) << "no checkpoint reached the disk";
    EXPECT_EQ(SqliteDatabase(path).scalar("SELECT count(*) FROM meeting_line"), lines);
    savingThread = std::thread::id();
}
