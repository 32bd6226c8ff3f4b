#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A small tmpfs of its own mounted on a fresh folder, for a disk that fills up or turns read-only under the code
// being tested. Mounting needs root (or the right to mount); `isMounted` says whether it worked and `error` why
// not, so a test can skip. Unmounted when this goes away.
class ScratchMount {
public:
    explicit ScratchMount(qint64 bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Everything on it becomes read-only (for root too), or writable again; false when the remount fails.
    bool remount(bool readOnly);
    // Writes a file of zeros named `name` until the disk is full; returns the bytes written.
    qint64 fill(const QString &name);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

} // namespace testing_support
