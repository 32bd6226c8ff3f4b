#pragma once

#include "engine/log/AppLog.h"

#include <QJsonObject>
#include <QString>

// The wire form of a diagnostic report sent to the service.
namespace ReportUpload {

inline const QString path = QStringLiteral("/v1/reports");
// The report's tail that is sent, in user-perceived characters.
inline constexpr qsizetype maxLogCharacters = 180'000;

// The last `count` user-perceived characters (extended grapheme clusters) of `text`, the whole text when it is
// shorter: a character made of several code points counts once and is never split.
QString lastCharacters(const QString &text, qsizetype count);

// The request body: this build and machine from `environment`, and the tail of `reportText` as "log".
QJsonObject body(const AppLog::Environment &environment, const QString &reportText);

// The service's reply: the report's id, required, then dropped.
struct Reply {
    QString id;
    static Reply fromJson(const QJsonValue &value);
};

} // namespace ReportUpload
