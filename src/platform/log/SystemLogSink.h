#pragma once

#include <QString>

namespace platform {

// The system log that every diagnostics line is mirrored to.
class SystemLogSink {
public:
    enum class Type { info, error };
    virtual ~SystemLogSink() = default;
    // `text` is "[category] message".
    virtual void write(Type type, const QString &text) = 0;
};

// syslog(3) with the ident "com.orvinta.native".
class SyslogSink final : public SystemLogSink {
public:
    SyslogSink();
    void write(Type type, const QString &text) override;
};

} // namespace platform
