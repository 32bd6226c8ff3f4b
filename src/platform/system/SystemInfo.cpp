/*
 * Describes the distribution, kernel, hardware model and locale. Files are read whole into text
 * and handed to parsers that work on strings alone, and a file that cannot be read becomes empty
 * text, for which each parser has a default.
 */
#include "platform/system/SystemInfo.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace platform::SystemInfo {

namespace {
QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64 * 1024));
}

QString unquote(QString value)
{
    value = value.trimmed();
    // The size check keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
}
} // namespace

QString prettyNameFromOsRelease(const QString &osRelease)
{
    QString name;
    for (const auto &line : osRelease.split('\n')) {
        // PRETTY_NAME returns at once wherever it stands, while NAME is only remembered until all
        // lines have been seen. The offsets 12 and 5 are the lengths of the two prefixes.
        if (line.startsWith(QStringLiteral("PRETTY_NAME=")))
            return unquote(line.mid(12));
        if (line.startsWith(QStringLiteral("NAME=")))
            name = unquote(line.mid(5));
    }
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString kernelVersionNumbers(const QString &release)
{
    // Only the leading numbers count: "6.1.0-18-amd64" gives 6, 1 and 0, while "6.8-rc1" lacks the
    // third group, which is filled in to make "6.8.0".
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = numbers.match(release);
    if (!match.hasMatch())
        return QStringLiteral("0.0.0");
    auto part = [&](int i) { return match.captured(i).isEmpty() ? QStringLiteral("0") : match.captured(i); };
    return part(1) + '.' + part(2) + '.' + part(3);
}

QString systemDescription()
{
    auto osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    // The copy under /usr/lib is the fallback when the one in /etc is missing or empty.
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    utsname names{};
    // If uname fails, the empty release comes out as "0.0.0".
    const QString release = uname(&names) == 0 ? QString::fromUtf8(names.release) : QString();
    return prettyNameFromOsRelease(osRelease) + QStringLiteral(", Linux ") + kernelVersionNumbers(release);
}

QString deviceModel()
{
    return readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name")).trimmed();
}

QString localeIdentifier()
{
    return QLocale::system().name();
}

QStringList preferredLanguages()
{
    return QLocale::system().uiLanguages();
}

std::optional<QString> regionCode(const QLocale &locale)
{
    if (locale.territory() == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToCode(locale.territory());
}

} // namespace platform::SystemInfo
