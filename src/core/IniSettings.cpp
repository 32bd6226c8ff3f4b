#include "core/IniSettings.h"

#include "core/AppPaths.h"

#include <QJsonArray>
#include <QJsonDocument>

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

IniSettings::IniSettings(const QString &path) : m_settings(path, QSettings::IniFormat) {}

QJsonValue IniSettings::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    m_settings.sync(); // pick up what another process wrote
    const auto stored = m_settings.value(key);
    if (!stored.isValid())
        return QJsonValue(QJsonValue::Undefined);
    return decode(stored.toString());
}

void IniSettings::setValue(const QString &key, const QJsonValue &value)
{
    std::lock_guard lock(m_mutex);
    m_settings.setValue(key, encode(value));
    m_settings.sync();
}

void IniSettings::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_settings.remove(key);
    m_settings.sync();
}

QString IniSettings::defaultPath()
{
    return AppPaths::configDir() + QStringLiteral("/settings.ini");
}

} // namespace core
