#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {

// The user's settings: values by key, of JSON types, so that booleans, numbers, strings and lists keep their
// type. `standard()` is the process's own store; tests replace it with an in-memory one.
class Settings {
public:
    virtual ~Settings() = default;

    // The stored value, or an undefined QJsonValue when the key is missing.
    virtual QJsonValue value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QJsonValue &value) = 0;
    virtual void remove(const QString &key) = 0;

    bool contains(const QString &key) const { return !value(key).isUndefined(); }

    // Typed reads: nullopt when the key is missing or holds another type.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<double> numberValue(const QString &key) const;
    // A list of strings (elements of other types are skipped); nullopt when the key holds no list.
    std::optional<QStringList> stringListValue(const QString &key) const;

    void setBool(const QString &key, bool value) { setValue(key, QJsonValue(value)); }
    void setString(const QString &key, const QString &value) { setValue(key, QJsonValue(value)); }
    void setStringList(const QString &key, const QStringList &value);

    // Waits until every change made so far is where the next process reads it (a store that writes its file on a
    // thread of its own); nothing for a store that has no file. For the process's end, once its windows are gone.
    virtual void finishWrites() {}

    static Settings &standard();
    // Replaces the process's store (for tests); pass nullptr to go back to the file store.
    static void setStandard(Settings *settings);
};

} // namespace core
