// Opening a saved meeting's page with one very long line: the time from making the page (its model and its view,
// as the history does on a click) to the first frame drawn, all of it on the main thread (offscreen, Qt Quick's
// software renderer, a 1280x800 window). The meeting has three ordinary lines and one long one:
//   wholeLine: the rows are given every line whole (as before the rows cut long lines), the baseline of the
//              same run; only the line of ordinary words is measured, as the one without spaces takes minutes;
//   cutLine:   the page as the application makes it.
// Lines: 200,000 characters or 2 MB (2,097,152 characters), of ordinary words or of one letter without a space.
#include "engine/model/ModelContext.h"
#include "ui/history/MeetingDetailModel.h"

#include "support/desktop/FakeDesktop.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <chrono>

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

namespace {

using Clock = std::chrono::steady_clock;

// The page model with every line whole.
class WholeLinesModel final : public MeetingDetailModel {
public:
    using MeetingDetailModel::MeetingDetailModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto lines = meeting()->sortedLines();
        if (role == OriginalRole)
            return lines.at(index.row())->original();
        if (role == TranslationRole)
            return lines.at(index.row())->translation();
        return MeetingDetailModel::data(index, role);
    }
};

std::shared_ptr<Meeting> meetingWith(ModelContext &context, const QString &longLine)
{
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    auto meeting = std::make_shared<Meeting>(start, 60, QStringLiteral("en"), QStringLiteral("ja"));
    meeting->setFinished(true);
    context.insert(meeting);
    const QString lines[] = {QStringLiteral("Good morning, everyone."), longLine,
                             QStringLiteral("Let us look at the numbers."), QStringLiteral("Thank you.")};
    qint64 index = 0;
    for (const QString &text : lines)
        std::make_shared<MeetingLine>(index++, text, text, false, start.addSecs(index))->setMeeting(meeting);
    return meeting;
}

QString longLine(qsizetype characters, bool words)
{
    QString text = words ? QStringLiteral("many ordinary words that go on ").repeated(characters / 31 + 1)
                         : QString(characters, u'x');
    text.truncate(characters);
    return text;
}

template<bool whole>
void open(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto context = ModelContext::inMemory({nullptr, false, {}});
    auto meeting = meetingWith(*context, longLine(state.range(0), state.range(1) != 0));
    testing_support::FakeDesktop desktop;
    double longest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<MeetingDetailModel> page;
        if constexpr (whole)
            page = std::make_unique<WholeLinesModel>(meeting, desktop, core::Clock::system());
        else
            page = std::make_unique<MeetingDetailModel>(meeting, desktop, core::Clock::system());
        QQuickView view(&engine, nullptr);
        view.setInitialProperties({{QStringLiteral("detail"), QVariant::fromValue(page.get())}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/Orvinta/qml/history/MeetingDetailView.qml")));
        if (view.status() != QQuickView::Ready) {
            state.SkipWithError("the page did not load");
            break;
        }
        view.show();
        const QImage frame = view.grabWindow(); // lays out, synchronizes and draws the first frame
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
        benchmark::DoNotOptimize(frame.width());
    }
    state.counters["longest_ms"] = longest;
}

void wholeLine(benchmark::State &state) { open<true>(state); }
void cutLine(benchmark::State &state) { open<false>(state); }

} // namespace

BENCHMARK(wholeLine)->Args({200'000, 1})->Args({2 * 1024 * 1024, 1})->ArgNames({"chars", "words"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cutLine)->ArgsProduct({{200'000, 2 * 1024 * 1024}, {1, 0}})->ArgNames({"chars", "words"})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
