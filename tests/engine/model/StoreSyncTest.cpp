// Which thread waits for the disk while a meeting's lines are saved, and when a saved line reaches it. This
// program's own fsync and fdatasync stand in for the C library's (SQLite calls them through the dynamic linker),
// count the calls per thread and of the store's files, and then do the real call.
#include "engine/model/ModelContext.h"
#include "engine/model/SqliteDatabase.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<int> savingThreadSyncs{0};
std::atomic<int> otherThreadSyncs{0};
std::atomic<std::thread::id> savingThread{};
// Syncs of a file whose name starts with "meetings.sqlite" (the store, its journal, not the folder), on any thread.
std::atomic<int> storeFileSyncs{0};

void countSync(int fd)
{
    (std::this_thread::get_id() == savingThread.load() ? savingThreadSyncs : otherThreadSyncs)++;
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string_view(target, std::size_t(length)).find("/meetings.sqlite") != std::string_view::npos)
        ++storeFileSyncs;
}

template<typename F>
F *real(const char *name)
{
    return reinterpret_cast<F *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    countSync(fd);
    static auto *const call = real<int(int)>("fsync");
    return call(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    countSync(fd);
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

TEST(StoreSync, ASavedLineReachesTheDiskWithinASecondAndABurstOfSavesTakesOneSync)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    testing_support::ManualClock clock(t0);
    auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
    ASSERT_FALSE(context->isInMemory());
    auto meeting = std::make_shared<Meeting>(t0, 0, QStringLiteral("en"), QStringLiteral("ja"));
    meeting->setFinished(false);
    context->insert(meeting);
    context->save();
    clock.advanceSeconds(5); // the open's own sync is long past

    savingThread = std::this_thread::get_id();
    savingThreadSyncs = 0;
    int line = 0;
    const auto saveLine = [&] {
        auto record = std::make_shared<MeetingLine>(line, QStringLiteral("line %1").arg(line), QString(), false,
                                                    t0.addSecs(line));
        ++line;
        record->setMeeting(meeting);
        context->insert(record);
        context->save();
    };
    // A line after a quiet second is synced at once, without the clock moving.
    const int before = storeFileSyncs.load();
    saveLine();
    ASSERT_TRUE(testing_support::runUntil([&] { return storeFileSyncs.load() > before; }, std::chrono::seconds(10)))
        << "a saved line did not reach the disk";
    ASSERT_TRUE(testing_support::runUntil([&] { return context->syncsCompleted() == context->syncsRequested(); }));
    const int requested = context->syncsRequested();

    // A burst right after: one sync, half a second after the last began, so that it ends within the second.
    const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(StoreCheckpointer::syncDelay / 2);
    for (int i = 0; i < 3; ++i) {
        clock.advance(half / 4);
        saveLine();
    }
    EXPECT_EQ(context->syncsRequested(), requested) << "each save of a burst asked for a sync of its own";
    clock.advance(half / 4 - std::chrono::milliseconds(1));
    EXPECT_EQ(context->syncsRequested(), requested);
    clock.advance(std::chrono::milliseconds(1)); // half a second after the last sync began
    EXPECT_EQ(context->syncsRequested(), requested + 1) << "the burst waits too long for its sync";
    EXPECT_TRUE(testing_support::runUntil([&] { return context->syncsCompleted() == requested + 1; }));
    EXPECT_EQ(savingThreadSyncs.load(), 0) << "a save waited for the disk";
    savingThread = std::thread::id();
}
