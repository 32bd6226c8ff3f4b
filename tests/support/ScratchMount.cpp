#include "support/ScratchMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace testing_support {

ScratchMount::ScratchMount(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool ScratchMount::remount(bool readOnly)
{
    return m_mounted && ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs",
                                MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

qint64 ScratchMount::fill(const QString &name)
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return 0;
    const QByteArray block(4096, '\0');
    qint64 written = 0;
    for (;;) {
        const qint64 n = file.write(block);
        if (n <= 0)
            break;
        written += n;
    }
    return written;
}

} // namespace testing_support
