#include "core/IniSettings.h"

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace core {

namespace {
// QJsonDocument only holds arrays and objects: wrap the value in a one-element array and cut the brackets off.
QString encode(const QJsonValue &value)
{
    const auto text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return text.mid(1, text.size() - 2);
}

QJsonValue decode(const QString &text)
{
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(text); // not JSON: written by hand or by another program; read it as text
    return doc.array().first();
}
} // namespace

IniSettings::IniSettings(const QString &path) : m_path(path)
{
    // The file as it is now, before the first read: the caller's thread waits for this one read.
    m_queue.sync([this] {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        auto file = readAll();
        std::lock_guard lock(m_mutex);
        m_file = std::move(file);
    });
}

IniSettings::~IniSettings()
{
    finishWrites();
    m_queue.sync([this] { m_settings.reset(); });
}

QJsonValue IniSettings::value(const QString &key) const
{
    std::optional<QString> text;
    bool refreshes = false;
    {
        std::lock_guard lock(m_mutex);
        refreshes = !std::exchange(m_refreshQueued, true);
        text = textOf(key);
    }
    if (refreshes)
        m_queue.post([this] { refresh(); });
    return text ? decode(*text) : QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> IniSettings::textOf(const QString &key) const
{
    for (const Changes *changes : {&m_unwritten, &m_writing}) {
        if (const auto changed = changes->constFind(key); changed != changes->cend())
            return *changed;
    }
    if (const auto stored = m_file.constFind(key); stored != m_file.cend())
        return *stored;
    return std::nullopt;
}

void IniSettings::setValue(const QString &key, const QJsonValue &value)
{
    change(key, encode(value));
}

void IniSettings::remove(const QString &key)
{
    change(key, std::nullopt);
}

void IniSettings::change(const QString &key, std::optional<QString> text)
{
    bool writes = false;
    {
        std::lock_guard lock(m_mutex);
        m_unwritten.insert(key, std::move(text));
        writes = !std::exchange(m_writeQueued, true);
    }
    // One write at a time is queued: it takes every change made until it begins.
    if (writes)
        m_queue.post([this] { write(); });
}

void IniSettings::finishWrites()
{
    m_queue.sync([] {});
}

void IniSettings::write()
{
    Changes changes;
    {
        std::lock_guard lock(m_mutex);
        m_writeQueued = false;
        changes = std::exchange(m_unwritten, {});
        m_writing = changes;
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value())
            m_settings->setValue(it.key(), *it.value());
        else
            m_settings->remove(it.key());
    }
    // Takes the file's lock, merges what another process wrote meanwhile, and replaces the file (QSaveFile: a
    // temporary file synced, then renamed over the old one). A failed write (a read-only folder, a full disk)
    // keeps the changes in QSettings, which writes them with the next change.
    m_settings->sync();
    auto file = readAll();
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    m_writing.clear();
}

void IniSettings::refresh() const
{
    {
        std::lock_guard lock(m_mutex);
        m_refreshQueued = false;
    }
    m_settings->sync(); // with no change of ours, only reads the file again when it has changed
    auto file = readAll();
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
}

QHash<QString, QString> IniSettings::readAll() const
{
    // QSettings asks for its own sync with an event to this thread, which runs no event loop: it syncs when told.
    QCoreApplication::removePostedEvents(m_settings.get(), QEvent::UpdateRequest);
    QHash<QString, QString> file;
    const auto keys = m_settings->allKeys();
    for (const QString &key : keys)
        file.insert(key, m_settings->value(key).toString());
    return file;
}

QString IniSettings::defaultPath()
{
    return AppPaths::configDir() + QStringLiteral("/settings.ini");
}

} // namespace core
