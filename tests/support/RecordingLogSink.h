#pragma once

#include "platform/log/SystemLogSink.h"

#include <mutex>
#include <utility>
#include <vector>

namespace testing_support {

// A system log that remembers what it was given.
class RecordingLogSink final : public platform::SystemLogSink {
public:
    void write(Type type, const QString &text) override
    {
        std::lock_guard lock(m_mutex);
        m_entries.emplace_back(type, text);
    }
    std::vector<std::pair<Type, QString>> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<Type, QString>> m_entries;
};

} // namespace testing_support
