#pragma once

#include "engine/model/SqliteDatabase.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <set>

// Opening the store's database file: WAL journal, foreign keys on, schema brought up to date. A file is judged
// by reading it only; nothing is written to it (no journal switch, no migration) before it has proven usable, so
// a file renamed aside is exactly the file that was found.
namespace StoreFile {

// When a committed save reaches the disk.
enum class Durability {
    // A commit only appends to the WAL journal and never waits for the disk (synchronous=OFF): it survives the
    // process being killed at once, and a power cut once a StoreCheckpointer has synced it (within a second).
    // The connection never checkpoints by itself: the StoreCheckpointer does, on a thread of its own, with the
    // waits for the disk that keep the file whole (synchronous=NORMAL there). Before the connection closes (its
    // closing checkpoint), call prepareToClose.
    onCheckpoint,
    // Each commit waits until the journal is on the disk (synchronous=FULL); the connection checkpoints itself.
    everyCommit,
};

// Which file a path names: its device and inode.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};

// The identity of the file at `path` now; none when there is none.
std::optional<Identity> identity(const QString &path);

// A connection of its own to the store file at `path` while that is still the file of `identity`; none once
// another file, or none, is there. The path is looked at again once the file is open and before anything is read:
// a file put there meanwhile may be the one opened, and with the store's journal files at the path, a read or a
// checkpoint through it would mix the two files. Such a connection is closed untouched. Throws like
// SqliteDatabase's constructor.
std::optional<SqliteDatabase> openWhileStillThere(const QString &path, const Identity &identity,
                                                  SqliteDatabase::Access access);

// Opens the file at `path`, making it when missing. A file that cannot be used (not a database, damaged,
// without the tables and columns the store uses) is never deleted: it is renamed aside (with its journal files)
// to "<name>.unusable-<UTC time stamp of `now`>", an ERROR is logged, `keptAside` (when given) receives the new
// name and a new file is made in its place. A file written by a newer build is never renamed: NewerStoreError is
// thrown. Throws also when no usable file can be had: the file is busy in another process, the disk fails or is
// full, the file or its folder is read-only, or renaming aside fails. Whether the file can be written is judged
// by writing (a commit that changes no value), not by what files lie beside it: a journal and shared-memory file
// left by an earlier run let SQLite open a file on a read-only or full disk without a word.
SqliteDatabase open(const QString &path, const QDateTime &now, Durability durability = Durability::onCheckpoint,
                    QString *keptAside = nullptr);

// Opens the existing file at `path` for reading only (it or its folder cannot be written, the disk is full, or a
// newer build wrote it), as it stands: nothing is migrated, moved or written. Throws when it cannot be read or
// does not hold the tables and columns this build reads.
SqliteDatabase openReadOnly(const QString &path);

// Replaces the store at `path`, found damaged while `damaged` (its connection) saved: the rows that can still be
// read are copied into a new file, the damaged file is renamed aside as it is (see open) and the copy takes its
// place. Returns the new file's connection; `damaged` is closed and `keptAside` receives the name of the damaged
// file. Throws when no new store can be had: the damaged file then stays where it is and `damaged` stays open.
SqliteDatabase replaceDamaged(SqliteDatabase &damaged, const QString &path, const QDateTime &now,
                              Durability durability, QString *keptAside);

// Copies the meetings `ids` and their lines from `from` into `to` in one transaction (rows `to` holds already
// stay as they are); returns how many meetings were copied.
qint64 copyMeetings(const SqliteDatabase &from, SqliteDatabase &to, const std::set<qint64> &ids);

// Clears the place of a store file this process no longer has open (every page of its journal copied into it):
// the journal files left there, which are that file's, are removed, and a file another program put there is
// renamed aside to "<name>.replaced-<UTC time stamp of `now`>" and that name returned (else an empty string).
// Throws when the rename fails.
QString clearLostPlace(const QString &path, const QDateTime &now);

// Makes `db`'s closing checkpoint wait for the disk as a checkpoint must (see Durability::onCheckpoint).
void prepareToClose(SqliteDatabase &db);

// A private database in memory with the same schema.
SqliteDatabase openInMemory();

// Where `path` is moved when it cannot be used (or, with another `label`, for another reason): a name that does
// not exist yet.
QString asidePath(const QString &path, const QDateTime &now, const QString &label = QStringLiteral("unusable"));

} // namespace StoreFile
