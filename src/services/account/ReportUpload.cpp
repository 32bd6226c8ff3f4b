#include "services/account/ReportUpload.h"

#include "services/api/JsonReader.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace ReportUpload {

QString lastCharacters(const QString &text, qsizetype count)
{
    // Every character takes at least one UTF-16 unit, so a text this short has no more characters than that.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.toEnd();
    qsizetype start = text.size();
    for (qsizetype i = 0; i < count && start > 0; ++i)
        start = boundaries.toPreviousBoundary();
    return start <= 0 ? text : text.mid(start);
}

QJsonObject body(const AppLog::Environment &environment, const QString &reportText)
{
    return {{u"app"_s, u"native"_s},
            {u"appVersion"_s, environment.appVersion},
            // The service tells clients apart by this; it must not take a Linux report for another system's.
            {u"platform"_s, u"Linux"_s},
            {u"osVersion"_s, environment.system},
            {u"device"_s, environment.device},
            {u"locale"_s, environment.locale},
            {u"log"_s, lastCharacters(reportText, maxLogCharacters)}};
}

Reply Reply::fromJson(const QJsonValue &value)
{
    return {JsonReader(value).string(u"id"_s)};
}

} // namespace ReportUpload
