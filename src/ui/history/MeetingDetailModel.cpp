/*
 * Presents a meeting's lines as a flat list and exports its transcript. The rows come from a
 * snapshot of the sorted lines taken at construction, with long text cut for display, while
 * copying and saving read the full transcript from the meeting at the moment of the request. A
 * save runs as a coroutine that may outlive the model and reports back only if the model still
 * exists.
 */
#include "ui/history/MeetingDetailModel.h"

#include "core/AppError.h"
#include "core/SafeText.h"
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "platform/desktop/Desktop.h"
#include "ui/history/MeetingFormat.h"
#include "ui/history/TextFileWriter.h"
#include "ui/i18n/Translations.h"
#include "ui/style/CopiedConfirmation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace {

QString text(const char *key)
{
    return QCoreApplication::translate(ui::textContext, key);
}

// A line as a row shows it: its bidi controls written out, and a text longer than the row can lay out at once cut
// (never inside a pair of surrogates), ending in "…".
QString shown(const QString &line)
{
    return core::SafeText::multiLine(line, MeetingDetailModel::maxShownLength);
}

} // namespace

// The lines are read through m_meeting because the parameter has been moved from by then; this
// needs m_meeting declared before m_lines.
MeetingDetailModel::MeetingDetailModel(std::shared_ptr<Meeting> meeting, platform::Desktop &desktop,
                                       core::Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_meeting(std::move(meeting)), m_lines(m_meeting->sortedLines()),
      m_desktop(desktop), m_clock(clock)
{
}

MeetingDetailModel::~MeetingDetailModel()
{
    // The copy confirmation's callback holds a plain this, so its timed wait is cancelled along
    // with the model.
    m_lifetime.cancel();
}

QString MeetingDetailModel::title() const
{
    return ui::MeetingFormat::startedAt(m_meeting->startedAt());
}

QString MeetingDetailModel::saveFolder(const QString &documents, const QString &home)
{
    // Qt names the documents folder whether or not it was ever made.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : home;
}

QUrl MeetingDetailModel::suggestedFolder() const
{
    return QUrl::fromLocalFile(
        saveFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()));
}

QUrl MeetingDetailModel::suggestedFile() const
{
    // Digits and dashes only, whatever the locale writes in a date.
    const QString stamp = QLocale::c().toString(m_meeting->startedAt(), QStringLiteral("yyyy-MM-dd HH-mm"));
    // A start at 14:07 makes the name end in "14-07.txt"; two meetings begun in the same minute
    // get the same name.
    const QString name = text("Meeting %1").arg(stamp) + QStringLiteral(".txt");
    return QUrl::fromLocalFile(QDir(suggestedFolder().toLocalFile()).filePath(name));
}

void MeetingDetailModel::copyTranscript()
{
    m_desktop.copyText(core::SafeText::forExport(m_meeting->transcriptText()));
    CopiedConfirmation::show(this, [this](bool copied) { setCopied(copied); }, m_clock, m_lifetime);
}

void MeetingDetailModel::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit copiedChanged();
}

void MeetingDetailModel::saveTranscript(const QUrl &file)
{
    if (m_isSaving)
        return;
    if (!file.isLocalFile()) {
        setSaveError(text("Choose a file on this computer."));
        return;
    }
    // Clearing first makes a repeat of the same failure emit saveErrorChanged again, as
    // setSaveError ignores an equal text.
    setSaveError({});
    setSaving(true);
    // Everything is passed as a parameter, which the coroutine frame keeps; captures would die
    // with the temporary lambda once the coroutine suspends. The text is taken now, so the write
    // needs neither the model nor the meeting.
    [[maybe_unused]] auto running = [](QPointer<MeetingDetailModel> self, QString path, QString transcript) -> QCoro::Task<void> {
        QString error;
        try {
            co_await ui::TextFileWriter::write(std::move(path), std::move(transcript));
        } catch (...) {
            logWarn(QStringLiteral("history"), QStringLiteral("could not save a transcript: %1")
                                                   .arg(core::describe(std::current_exception())));
            error = text("The transcript could not be saved. %1").arg(core::localizedDescribe(std::current_exception()));
        }
        if (!self)
            co_return;
        // Set before isSaving falls, so whoever reacts to isSavingChanged already sees the
        // outcome; an empty error means success.
        self->setSaveError(error);
        self->setSaving(false);
    }(this, file.toLocalFile(), core::SafeText::forExport(m_meeting->transcriptText()));
}

void MeetingDetailModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}

void MeetingDetailModel::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}

int MeetingDetailModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant MeetingDetailModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, nested, foreign or out-of-range indexes, so m_lines can be subscripted
    // below without another check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MeetingLine &line = *m_lines[index.row()];
    switch (role) {
    case LineIdRole:
        return line.persistentID();
    case OriginalRole:
        return shown(line.original());
    case TranslationRole:
        return shown(line.translation());
    case IsMineRole:
        return line.isMine();
    default:
        return {};
    }
}

QHash<int, QByteArray> MeetingDetailModel::roleNames() const
{
    return {{LineIdRole, "lineId"}, {OriginalRole, "original"}, {TranslationRole, "translation"}, {IsMineRole, "isMine"}};
}
