/*
 * Presents the readiness store's items as the rows of a list model. Whenever the store reports a
 * change, update describes all items afresh, marks the dividers and lets replaceRows find the rows
 * to report, then refreshes the note and button flags. Views read the finished rows through data,
 * and a press on a row's button goes back to the store as a download.
 */
#include "ui/translate/ReadinessCardModel.h"

#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

using Case = ReadinessState::Case;

QString text(const char *key)
{
    return QCoreApplication::translate(ui::textContext, key);
}

QString titleOf(const ReadinessKind &kind)
{
    if (kind.isSpeech())
        return text("Speech Recognition · %1").arg(kind.language().displayName());
    return text("Translation · %1 → %2").arg(kind.source().displayName(), kind.target().displayName());
}

// A download's fraction when it is one that a percentage can be formed of.
std::optional<double> knownFraction(const ReadinessState &state)
{
    const auto fraction = state.fraction();
    // Zero, negative numbers, infinities and NaN all give none, and describe then shows a spinner
    // in place of the circle.
    if (fraction && std::isfinite(*fraction) && *fraction > 0)
        return fraction;
    return std::nullopt;
}

// Both parameters are taken by value because the coroutine keeps its own copies while it waits. A
// reference to the kind would dangle once update replaced the rows.
QCoro::Task<void> runDownload(QPointer<MeetingReadiness> readiness, ReadinessKind kind)
{
    if (readiness)
        co_await readiness->download(kind);
}

} // namespace

ReadinessCardModel::Row ReadinessCardModel::describe(const MeetingReadiness::Item &item)
{
    Row row;
    row.symbol = item.kind.isSpeech() ? QStringLiteral("waveform") : QStringLiteral("translate");
    row.title = titleOf(item.kind);
    switch (item.state.stateCase()) {
    case Case::checking:
        row.detail = text("Checking…");
        row.accessory = Accessory::Spinner;
        break;
    case Case::ready:
        row.detail = text("Installed");
        row.accessory = Accessory::Installed;
        break;
    case Case::needsDownload:
        row.detail = item.kind.isSpeech() ? text("Not downloaded yet")
                                          : text("Not downloaded yet. The system will ask you to confirm.");
        row.accessory = Accessory::DownloadButton;
        row.buttonTitle = text("Download");
        break;
    case Case::downloading:
        if (const auto fraction = knownFraction(item.state)) {
            // Cut off rather than rounded, so 0.996 reads 99% and 100% appears only when the
            // fraction reaches 1.
            row.detail = text("Downloading… %1%").arg(static_cast<long long>(std::trunc(*fraction * 100)));
            row.accessory = Accessory::Progress;
            row.fraction = *fraction;
        } else {
            row.detail = text("Downloading…");
            row.accessory = Accessory::Spinner;
        }
        break;
    case Case::failed:
        row.detail = item.state.message(); // shown as it is, never looked up
        row.accessory = Accessory::RetryButton;
        row.buttonTitle = text("Try Again");
        break;
    case Case::unsupported:
        row.detail = text("Not available on this device");
        row.accessory = Accessory::Unavailable;
        break;
    }
    return row;
}

ReadinessCardModel::ReadinessCardModel(MeetingReadiness &readiness, QObject *parent)
    : KeyedListModel(parent), m_readiness(readiness)
{
    connect(&m_readiness, &MeetingReadiness::itemsChanged, this, &ReadinessCardModel::update);
    // The signal tells only of later changes, so the items already in the store are taken in here.
    update();
}

int ReadinessCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ReadinessCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Row &row = m_entries.at(index.row()).row;
    switch (role) {
    case SymbolRole:
        return row.symbol;
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case AccessoryRole:
        return static_cast<int>(row.accessory);
    case FractionRole:
        return row.fraction;
    case ButtonTitleRole:
        return row.buttonTitle;
    case ShowsDividerRole:
        return row.showsDivider;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReadinessCardModel::roleNames() const
{
    return {{SymbolRole, "symbol"},           {TitleRole, "title"},
            {DetailRole, "detail"},           {AccessoryRole, "accessory"},
            {FractionRole, "fraction"},       {ButtonTitleRole, "buttonTitle"},
            {ShowsDividerRole, "showsDivider"}};
}

void ReadinessCardModel::download(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // The returned task is dropped at once; a QCoro coroutine runs on without it.
    runDownload(&m_readiness, m_entries.at(row).item.kind);
}

void ReadinessCardModel::update()
{
    const QList<MeetingReadiness::Item> &items = m_readiness.items();
    QList<Entry> entries;
    entries.reserve(items.size());
    for (const auto &item : items)
        entries << Entry{item, describe(item)};
    // An empty list has to be skipped, because `it + 1` would start beyond the end and the loop
    // would not stop there. With three entries the first two get a divider. The flag is part of
    // the row's content, so when a fourth entry arrives the third one is reported as changed as
    // well.
    if (!entries.isEmpty()) {
        for (auto it = entries.begin(); it + 1 != entries.end(); ++it)
            it->row.showsDivider = true;
    }
    // Matching by kind lets a new state, such as a download's progress, update its row in place. A
    // removed or reordered kind resets the model.
    replaceRows(m_entries, entries, [](const Entry &a, const Entry &b) { return a.item.kind == b.item.kind; });

    // Each flag is stored before its signal goes out, so a handler that reads the property gets
    // the new value.
    const bool note = m_readiness.anyUnsupported();
    if (note != m_showsNote) {
        m_showsNote = note;
        emit showsNoteChanged();
    }
    const bool enabled = !m_readiness.isDownloading();
    if (enabled != m_buttonsEnabled) {
        m_buttonsEnabled = enabled;
        emit buttonsEnabledChanged();
    }
}
