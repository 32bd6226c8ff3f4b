#pragma once

#include "engine/log/AppLog.h"

#include <QStringList>

namespace testing_support {

// The lines the shared log has written since this object was made, without their time stamps
// ("INFO [account] signed in").
class LogTail {
public:
    LogTail() : m_before(AppLog::shared().memoryLines()) {}

    QStringList entries() const
    {
        const QStringList now = AppLog::shared().memoryLines();
        // The memory keeps the newest lines only, so find where the old ones end within the new list.
        qsizetype skip = 0;
        for (qsizetype dropped = 0; dropped <= m_before.size(); ++dropped) {
            const qsizetype kept = m_before.size() - dropped;
            if (kept <= now.size() && m_before.mid(dropped) == now.mid(0, kept)) {
                skip = kept;
                break;
            }
        }
        QStringList result;
        for (const QString &line : now.mid(skip))
            result.append(line.mid(24)); // "yyyy-MM-dd HH:mm:ss.zzz "
        return result;
    }

private:
    QStringList m_before;
};

} // namespace testing_support
