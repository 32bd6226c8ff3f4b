/*
 * Serves a byte array front to back; m_read is the only position and just moves forward.
 */
#include "services/api/OneTimeBody.h"

#include <algorithm>
#include <cstring>

OneTimeBody::OneTimeBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
{
    open(QIODevice::ReadOnly);
}

qint64 OneTimeBody::bytesAvailable() const
{
    return m_data.size() - m_read + QIODevice::bytesAvailable();
}

qint64 OneTimeBody::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_read);
    // -1 tells QIODevice that the data has ended; 0 answers a zero-size read while bytes remain.
    if (n <= 0)
        return m_read >= m_data.size() ? -1 : 0;
    std::memcpy(data, m_data.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}
