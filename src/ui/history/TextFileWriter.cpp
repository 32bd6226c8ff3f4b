/*
 * Encodes the text on the calling thread, writes it on a pool thread, and hands success or the
 * error back to the waiting coroutine through a OneShot.
 */
#include "ui/history/TextFileWriter.h"

#include "core/AppError.h"
#include "core/OneShot.h"

#include <QSaveFile>
#include <QThreadPool>

namespace ui {

QCoro::Task<void> TextFileWriter::write(QString path, QString text)
{
    const core::OneShot<void> done;
    QThreadPool::globalInstance()->start([done, path, bytes = text.toUtf8()] {
        QSaveFile file(path);
        // Only commit replaces the target; a short write skips it, and the QSaveFile then discards
        // its temporary file.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
            done.send();
            return;
        }
        done.fail(std::make_exception_ptr(
            core::PlatformError(QStringLiteral("file"), static_cast<int>(file.error()), file.errorString())));
    });
    co_await done.wait();
}

} // namespace ui
