/*
 * Writes log texts to syslog, with info or error priority.
 */
#include "platform/log/SystemLogSink.h"

#include <syslog.h>

namespace platform {

SyslogSink::SyslogSink()
{
    openlog("com.orvinta.native", LOG_PID, LOG_USER);
}

void SyslogSink::write(Type type, const QString &text)
{
    // The fixed "%s" keeps percent signs in the text from being read as conversions.
    syslog(type == Type::info ? LOG_INFO : LOG_ERR, "%s", text.toUtf8().constData());
}

} // namespace platform
