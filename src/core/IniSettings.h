#pragma once

#include "core/SerialQueue.h"
#include "core/Settings.h"

#include <QHash>
#include <QSettings>

#include <memory>
#include <mutex>
#include <optional>

namespace core {

// Settings in an INI file. Each value is kept as its JSON text, so a boolean written by one process is read back
// as a boolean by the next. Safe to use from any thread, and no call waits for the disk: reads answer from what
// the file held when last read plus this process's own changes, and every change goes to the file on a thread of
// its own ("orvinta.settings"), which replaces the file whole (a new file synced, then renamed over the old one),
// so a crash or a kill mid-write leaves the old file or the new one, never a mix. Changes that come while one is
// being written are written together next. What another process writes to the file is read on that thread too,
// after each write and after a read here: a read sees it moments later.
class IniSettings final : public Settings {
public:
    explicit IniSettings(const QString &path);
    // Writes what is left to write, then ends the thread.
    ~IniSettings() override;

    QJsonValue value(const QString &key) const override;
    void setValue(const QString &key, const QJsonValue &value) override;
    void remove(const QString &key) override;
    // Waits until every change made so far is in the file (or its write has failed).
    void finishWrites() override;

    // ~/.config/Orvinta/settings.ini
    static QString defaultPath();

private:
    // A change not yet in the file: the new text, or nothing for a removal.
    using Changes = QHash<QString, std::optional<QString>>;

    void change(const QString &key, std::optional<QString> text);
    // The text of `key` as this process sees it (its own changes first); nothing when missing. m_mutex held.
    std::optional<QString> textOf(const QString &key) const;
    // On the thread of the file: hands the changes made so far to the file, syncs it, and reads it back.
    void write();
    // On the thread of the file: reads what another process may have written.
    void refresh() const;
    // On the thread of the file: every key of the file, as its text.
    QHash<QString, QString> readAll() const;

    const QString m_path;
    mutable std::mutex m_mutex; // guards the five below; never held while the file is read or written
    mutable QHash<QString, QString> m_file; // what the file held when last read
    Changes m_unwritten;                    // changes made since the last write began
    Changes m_writing;                      // changes of the write under way
    bool m_writeQueued = false;
    mutable bool m_refreshQueued = false;

    std::unique_ptr<QSettings> m_settings; // made, used and ended on m_queue's thread only
    // Declared last: ended (the queue's work done) before what that work uses.
    mutable SerialQueue m_queue{QStringLiteral("orvinta.settings")};
};

} // namespace core
