// Scenes of the history sheet: no meetings yet, the list signed out and signed in (with backup badges), and the
// page of one meeting.
#include "Gallery.h"
#include "Scenes.h"

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "ui/history/HistoryModel.h"
#include "ui/history/MeetingDetailModel.h"

#include "support/EventLoop.h"
#include "support/desktop/FakeDesktop.h"
#include "support/secrets/FakeSecretStore.h"

#include <QFile>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>

namespace gallery {

namespace {

// One line of a sample meeting, as UTF-8 text. The pointers are not owned: they have to stay valid
// until addMeeting has made its own strings of them. An empty translation stands for a line that
// was not translated.
struct SavedLine {
    const char *original;
    const char *translation;
    bool isMine = false;
};

// Builds a meeting with its lines and puts it into the context. `start` is ISO text without a
// zone, so it is read as local time, and `duration` is in seconds.
std::shared_ptr<Meeting> addMeeting(ModelContext &context, const QString &start, double duration, const char *source,
                                    const char *target, bool backedUp, const QList<SavedLine> &lines)
{
    const QDateTime startedAt = QDateTime::fromString(start, Qt::ISODate);
    auto meeting = std::make_shared<Meeting>(startedAt, duration, QString::fromLatin1(source), QString::fromLatin1(target));
    // The backup is dated five seconds after the meeting's end: a start at 14:05:00 with 2531 s
    // ends at 14:47:11 and is marked as synced at 14:47:16.
    if (backedUp)
        meeting->setSyncedAt(startedAt.addSecs(qint64(duration) + 5));
    context.insert(meeting);
    for (int i = 0; i < lines.size(); ++i) {
        // Lines start four seconds apart and are numbered from zero, so the third one has index 2
        // and starts 8 s into the meeting.
        auto line = std::make_shared<MeetingLine>(i, QString::fromUtf8(lines[i].original),
                                                  QString::fromUtf8(lines[i].translation), lines[i].isMine,
                                                  startedAt.addSecs(4 * i));
        // This call is the only link between the line and its meeting; the local pointer is gone
        // at the end of each turn of the loop.
        line->setMeeting(meeting);
    }
    return meeting;
}

// A week of meetings: Japanese and English both ways, long and short, backed up and not, one whose first line was
// never translated.
std::shared_ptr<Meeting> fill(ModelContext &context)
{
    // The only meeting handed back, because the detail page is drawn from it. It mixes lines of
    // both speakers and holds one line without a translation in the middle.
    auto planning = addMeeting(
        context, QStringLiteral("2025-03-07T14:05:00"), 2531, "ja", "en", true,
        {{"それでは、来月のリリース計画から始めましょう。", "Let's start with next month's release plan."},
         {"パイロット顧客は三社に決まりました。", "We have settled on three pilot customers."},
         {"Can we move the review to Thursday?", "レビューを木曜日に移せますか？", true},
         {"木曜日なら大丈夫です。", ""},
         {"最初の版は月末に出します。", "The first version ships at the end of the month."},
         {"Great, I'll tell the support team.", "了解です。サポートチームに伝えます。", true}});
    // 3723 s is 1 h 2 min 3 s, a length with hours, minutes and seconds all in use.
    addMeeting(context, QStringLiteral("2025-03-06T09:30:00"), 3723, "en", "ja", true,
               {{"Good morning, everyone. Let's get started.", "皆さん、おはようございます。始めましょう。"}});
    addMeeting(context, QStringLiteral("2025-03-05T16:45:00"), 120, "ja", "en", false,
               {{"はじめまして、田中です。", ""}});
    // Source and target are the same language here, and the translation repeats the original word
    // for word.
    addMeeting(context, QStringLiteral("2025-03-04T11:00:00"), 845, "ja", "ja", false,
               {{"今日は予算の話だけします。", "今日は予算の話だけします。"}});
    // One second short of a full minute, the shortest length in the list.
    addMeeting(context, QStringLiteral("2025-03-03T18:20:00"), 59, "en", "ja", true,
               {{"Quick check before I leave: is the build green?", "帰る前に確認です。ビルドは通っていますか？"}});
    addMeeting(context, QStringLiteral("2025-03-01T10:10:00"), 5400, "ja", "en", true,
               {{"四半期の振り返りを始めます。", "Let's begin the quarterly review."}});
    return planning;
}

// Whether an item named `name` is shown under `item`.
bool shows(QQuickItem *item, const QString &name)
{
    // A hidden item ends the search for its whole subtree, so a match below it does not count as
    // shown.
    if (!item || !item->isVisible())
        return false;
    if (item->objectName() == name)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return shows(child, name); });
}

// "Save as Text…" on a folder of a few files, as Qt's own dialog draws it.
void renderSaveDialog(Gallery &gallery)
{
    // The folder is deleted when this function returns. That is late enough, because render() has
    // drawn all three passes by then.
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Archive"));
    const QDateTime modified(QDate(2025, 3, 6), QTime(10, 32));
    for (const char *name : {"Meeting 2025-03-06 09-30.txt", "Notes.txt"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromUtf8(name)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray("Good morning, everyone. Let's get started.\n").repeated(40));
            file.setFileTime(modified, QFileDevice::FileModificationTime);
        }
    }
    gallery.render(QStringLiteral("save-as-text-dialog"), QUrl(QStringLiteral("qrc:/gallery/SaveDialogScene.qml")),
                   {{QStringLiteral("folder"), QUrl::fromLocalFile(folder.path())}}, true, [](QQuickItem &root) {
                       // Runs once per pass, each time on a new root object, so the dialog is
                       // opened anew for each palette. The window is looked up only after the
                       // dialog was asked to open.
                       QMetaObject::invokeMethod(&root, "openDialog");
                       auto *window = qobject_cast<QQuickWindow *>(root.property("drawnWindow").value<QObject *>());
                       // The folder is read on a thread of its own: its three entries come in later.
                       testing_support::runUntil([&] {
                           // Index 2 is the last of the three entries, counted from zero: the
                           // Archive folder and the two text files. Without a window the condition
                           // stays false.
                           return window && shows(window->contentItem(), QStringLiteral("fileDialogDelegate2"));
                       });
                   });
}

} // namespace

// Draws the scenes in the order in which the shared stores change: first an empty context, then
// the sample meetings, then a signed-in account. Moving a scene changes what it shows, since
// nothing is undone in between.
void addHistoryScenes(Gallery &gallery)
{
    // A fixed locale keeps dates and numbers in the pictures from following the settings of the
    // machine that draws them.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    core::MemorySettings settings;
    testing_support::FakeSecretStore secrets;
    testing_support::FakeDesktop desktop;
    // The account gets the standard settings, which the gallery program has pointed at settings in
    // memory; the sync below gets the local ones.
    AccountStore account(secrets, desktop, core::Clock::system(), core::Settings::standard());
    // The account finishes restoring before any model is built on it, so that this does not happen
    // in the middle of a scene.
    testing_support::runUntil([&] { return account.isRestored(); });
    auto context = ModelContext::inMemory({nullptr, false, {}});
    CloudSync sync(*context, account, settings);
    const auto scene = [](const char *file) { return QUrl(QStringLiteral("qrc:/gallery/") + file); };

    {
        // Each list scene has a model in a block of its own, so this one is gone before the
        // context is filled and the next starts from the new contents.
        HistoryModel history({*context, account, sync, desktop, core::Clock::system()});
        gallery.render(QStringLiteral("history-empty"), scene("HistoryListScene.qml"),
                       {{QStringLiteral("model"), QVariant::fromValue(&history)}}, true);
    }

    const auto planning = fill(*context);
    {
        HistoryModel history({*context, account, sync, desktop, core::Clock::system()});
        gallery.render(QStringLiteral("history-list"), scene("HistoryListScene.qml"),
                       {{QStringLiteral("model"), QVariant::fromValue(&history)}});
    }

    SessionReply session;
    session.accessToken = QStringLiteral("gallery-access");
    session.refreshToken = QStringLiteral("gallery-refresh");
    session.expiresIn = 600;
    session.user = AccountUser{QStringLiteral("gallery-user"), QStringLiteral("person@example.com"), std::nullopt};
    // Hands the session straight to the account, so no service has to answer a sign-in here. The
    // user has no name, only an address.
    account.applySession(session);
    {
        HistoryModel history({*context, account, sync, desktop, core::Clock::system()});
        gallery.render(QStringLiteral("history-list-signed-in"), scene("HistoryListScene.qml"),
                       {{QStringLiteral("model"), QVariant::fromValue(&history)}}, true);
    }

    MeetingDetailModel page(planning, desktop, core::Clock::system());
    gallery.render(QStringLiteral("history-detail"), scene("MeetingPageScene.qml"),
                   {{QStringLiteral("detail"), QVariant::fromValue(&page)}}, true);
    // Shares `page` with the scene before, so it has to come second: once the transcript is
    // copied, the page is no longer in its plain state.
    gallery.render(QStringLiteral("history-detail-copied"), scene("MeetingPageScene.qml"),
                   {{QStringLiteral("detail"), QVariant::fromValue(&page)}}, false,
                   [&](QQuickItem &) { page.copyTranscript(); });

    // A line of 2 MB of words between two ordinary ones: the row shows its beginning and "…".
    const QByteArray words = QByteArray("and the numbers went on and on ").repeated(2 * 1024 * 1024 / 31);
    // 67650 repeats of the 31 bytes make 2097150 bytes, just under 2 MB. `words` has to outlive
    // this call, as the lines only point into it. The meeting is added after the list scenes, so
    // it does not appear in their pictures.
    const auto longLine = addMeeting(*context, QStringLiteral("2025-02-28T09:00:00"), 600, "en", "ja", true,
                                     {{"Before the long line.", "長い行の前です。"},
                                      {words.constData(), words.constData()},
                                      {"After it.", "その後です。"}});
    MeetingDetailModel longPage(longLine, desktop, core::Clock::system());
    gallery.render(QStringLiteral("history-detail-long-line"), scene("MeetingPageScene.qml"),
                   {{QStringLiteral("detail"), QVariant::fromValue(&longPage)}}, true);
    renderSaveDialog(gallery);
    // Put back only after the save dialog, which is drawn in the fixed locale too.
    QLocale::setDefault(QLocale::system());
}

} // namespace gallery
