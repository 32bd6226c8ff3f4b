// Opening the History sheet's list as the application does (the store open already, its meetings not read yet):
// the list model and its view are made and shown until the first frame is drawn (offscreen, Qt Quick's software
// renderer, which draws on the main thread), while measure/MainThreadBlocks records every stretch of main-thread
// work between two polls of the event loop, in wall and in CPU time. The store holds twelve finished meetings of
// ordinary lines; in `hugeLine:1` the newest one's first line is 2 MB (2,097,152 characters of ordinary words), as
// a store written by anything at all may hold. The QML is compiled before the first measured iteration. Reports
// the worst block over all iterations (wall_ms, cpu_ms, each the worst of its own) and as its time the worst wall
// block.
#include "measure/MainThreadBlocks.h"

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "ui/history/HistoryModel.h"

#include "support/EventLoop.h"
#include "support/desktop/FakeDesktop.h"
#include "support/secrets/FakeSecretStore.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

namespace {

const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

QString storeFile(const QTemporaryDir &folder, bool hugeLine)
{
    const QString path = folder.filePath(QStringLiteral("meetings.sqlite"));
    auto context = ModelContext::open(path, {nullptr, false});
    for (int n = 0; n < 12; ++n) {
        auto meeting = std::make_shared<Meeting>(t0.addSecs(n * 3600), 1800, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(true);
        context->insert(meeting);
        QString first = QStringLiteral("This is the first line of meeting %1.").arg(n);
        if (hugeLine && n == 11) {
            first = QStringLiteral("many ordinary words that go on ").repeated(2 * 1024 * 1024 / 31 + 1);
            first.truncate(2 * 1024 * 1024);
        }
        for (int i = 0; i < 3; ++i) {
            std::make_shared<MeetingLine>(i, QStringLiteral("会議の%1行目です。").arg(i),
                                          i == 0 ? first : QStringLiteral("Line %1.").arg(i), false,
                                          t0.addSecs(n * 3600 + i))
                ->setMeeting(meeting);
        }
    }
    context->save();
    return path;
}

// Shows the list on `engine` until its first frame is drawn.
bool showList(QQmlEngine &engine, ModelContext &context, AccountStore &account, CloudSync &sync)
{
    testing_support::FakeDesktop desktop;
    HistoryModel model({context, account, sync, desktop, core::Clock::system()});
    QQuickView view(&engine, nullptr);
    view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(420, 520);
    view.setSource(QUrl(QStringLiteral("qrc:/Orvinta/qml/history/HistoryView.qml")));
    if (view.status() != QQuickView::Ready)
        return false;
    bool drawn = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    view.show();
    return testing_support::runUntil([&] { return drawn; }, std::chrono::minutes(1));
}

void openHistoryList(benchmark::State &state)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
    const QString path = storeFile(folder, state.range(0) != 0);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    testing_support::FakeSecretStore secrets;
    testing_support::FakeDesktop desktop;
    core::MemorySettings settings;
    AccountStore account(secrets, desktop, core::Clock::system(), settings);
    {
        // The QML compiled once, as the application has by the second opening.
        auto warm = ModelContext::open(path, {nullptr, false});
        CloudSync sync(*warm, account, settings);
        if (!showList(engine, *warm, account, sync)) {
            state.SkipWithError("the list did not show");
            return;
        }
    }
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        auto context = ModelContext::open(path, {nullptr, false});
        CloudSync sync(*context, account, settings);
        testing_support::drainEvents();
        MainThreadBlocks blocks;
        const bool shown = showList(engine, *context, account, sync);
        blocks.cut();
        if (!shown) {
            state.SkipWithError("the list did not show");
            break;
        }
        wall = std::max(wall, blocks.worstWallMs());
        cpu = std::max(cpu, blocks.worstCpuMs());
        state.SetIterationTime(blocks.worstWallMs() / 1000);
    }
    state.counters["wall_ms"] = wall;
    state.counters["cpu_ms"] = cpu;
}

} // namespace

BENCHMARK(openHistoryList)->Arg(0)->Arg(1)->ArgName("hugeLine")->UseManualTime()->Iterations(5)
    ->Unit(benchmark::kMillisecond);
