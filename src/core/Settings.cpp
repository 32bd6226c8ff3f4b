/*
 * Builds typed reads and the process-wide store on top of the virtual value() and setValue(). Each
 * typed read fetches the value once and checks its JSON type before converting, so a stored 1
 * never passes for true. standard() prefers the override and makes the file store only when first
 * needed without one.
 */
#include "core/Settings.h"

#include "core/IniSettings.h"

#include <QJsonArray>

#include <atomic>

namespace core {

namespace {
std::atomic<Settings *> g_override{nullptr};
}

std::optional<bool> Settings::boolValue(const QString &key) const
{
    const auto v = value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> Settings::stringValue(const QString &key) const
{
    const auto v = value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> Settings::numberValue(const QString &key) const
{
    const auto v = value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QStringList> Settings::stringListValue(const QString &key) const
{
    const auto v = value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const auto &element : v.toArray()) {
        // ["a", 1, "b"] gives a and b; an array without strings gives an empty list, not nullopt.
        if (element.isString())
            list.append(element.toString());
    }
    return list;
}

void Settings::setStringList(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

Settings &Settings::standard()
{
    if (auto *overridden = g_override.load())
        return *overridden;
    static IniSettings *file = new IniSettings(IniSettings::defaultPath()); // lives for the whole process
    return *file;
}

void Settings::setStandard(Settings *settings)
{
    // The store is not owned: the caller keeps it alive for as long as it is set.
    g_override.store(settings);
}

} // namespace core
