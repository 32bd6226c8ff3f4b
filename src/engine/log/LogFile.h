#pragma once

#include <QString>

class QFile;

// The log's file on disk: trimmed at start-up and opened for appending. Only a regular file is ever read or
// written: a FIFO, a device or a folder at the log's path is left alone (opening one could block or never end).
namespace LogFile {

// Keeps only the whole lines within the last `keep` bytes of the file at `path` when it is larger than
// `threshold` (`threshold` is larger than `keep`): the part of a line the cut falls in is dropped. Reads only that
// tail, however large the file is. The tail is written beside the file and moved over it, so a failure leaves
// the file as it was.
void trimTail(const QString &path, qint64 threshold, qint64 keep);

// Opens `file` (whose name is set) for appending, creating it when missing. False when that fails or the path is
// not a regular file; `reason` then says why.
bool openForAppend(QFile &file, QString *reason);

} // namespace LogFile
