#pragma once

#include "engine/model/SqliteDatabase.h"

#include <QDateTime>
#include <QString>

// Opening the store's database file: WAL journal, synchronous=FULL (a committed save survives a crash or a
// power cut), foreign keys on, schema brought up to date.
namespace StoreFile {

// Opens the file at `path`, making it when missing. A file that cannot be used (not a database, damaged, written
// by a newer build, without the tables and columns the store uses) is never deleted: it is renamed aside (with its journal files) to
// "<name>.unusable-<UTC time stamp of `now`>", an ERROR is logged, and a new file is made in its place. Throws
// when no usable file can be had: the file is busy in another process, the disk fails or is full, the file or
// its folder is read-only, or renaming aside fails.
SqliteDatabase open(const QString &path, const QDateTime &now);

// Opens the existing file at `path` for reading only (it or its folder cannot be written), as it stands: nothing
// is migrated, moved or written. Throws when it cannot be read or is not a whole store of this build's version.
SqliteDatabase openReadOnly(const QString &path);

// A private database in memory with the same schema.
SqliteDatabase openInMemory();

// Where `path` is moved when it cannot be used: a name that does not exist yet.
QString asidePath(const QString &path, const QDateTime &now);

} // namespace StoreFile
