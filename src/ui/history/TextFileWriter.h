#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace ui {

// Writes a text file away from the main thread, so a slow disk or a network folder never stalls the window.
class TextFileWriter {
public:
    // Replaces the file at `path` with `text` in UTF-8, all or nothing: a file that was there stays as it was
    // when the write fails. Throws core::PlatformError (domain "file", the file error's code and text).
    static QCoro::Task<void> write(QString path, QString text);
};

} // namespace ui
