#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Facts about the machine and the user's system, read from the places Linux keeps them.
namespace SystemInfo {

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0": the distribution's PRETTY_NAME and the kernel's version numbers.
QString systemDescription();
// The machine model from /sys/class/dmi/id/product_name; empty when unreadable.
QString deviceModel();
// The system locale's name (for example "en_US").
QString localeIdentifier();
// The user's preferred UI languages, most preferred first.
QStringList preferredLanguages();
// The two-letter region of a locale ("JP" for ja_JP), or none when the locale names no region ("C").
std::optional<QString> regionCode(const QLocale &locale);

// Parses the PRETTY_NAME of an os-release text (NAME when it has none; "Linux" when neither exists).
QString prettyNameFromOsRelease(const QString &osRelease);
// "6.1.0" from a kernel release such as "6.1.0-18-amd64" (always three numbers).
QString kernelVersionNumbers(const QString &release);

} // namespace SystemInfo

} // namespace platform
