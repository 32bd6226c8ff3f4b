#pragma once

#include <QString>

#include <exception>
#include <optional>

// Why the meetings of this run cannot be kept on disk, as the user is told it.
enum class StoreTrouble {
    keptInMemory, // no store file could be opened: the meetings live until the application quits
    readOnly,     // the store (or its folder) can be read but not written: earlier meetings are still listed
    readOnlyWithoutStore, // the folder cannot be written and holds no store to read (or cannot be made)
    diskFull,
    writeFailed,  // the disk failed to write
    newerVersion, // a newer build wrote the store: it is read, never written or replaced
};

namespace StoreTroubles {

// A failure of the machine rather than of the stored file or of one change: busy elsewhere, the disk full or
// failing, read-only, out of memory. Retrying the same write later may succeed; renaming the file aside or
// dropping a change would not help.
bool isEnvironmental(const std::exception_ptr &error);

// Another connection holds the store (SQLITE_BUSY, SQLITE_LOCKED).
bool isBusy(const std::exception_ptr &error);

// A newer build wrote the store file (NewerStoreError).
bool isNewerVersion(const std::exception_ptr &error);

// The store file is damaged (SQLite found a page it cannot make sense of).
bool isDamage(const std::exception_ptr &error);

// A new row's identifier is already taken (its primary key).
bool isTakenIdentifier(const std::exception_ptr &error);

// The trouble an environmental failure of a write means for the user; none for other failures (and for a busy
// store, which a later save gets past). A write that fails with an I/O error on a disk without free space counts
// as a full disk: SQLite reports a shared-memory or journal file it cannot grow as an I/O error. `folder` is
// where the store lives (empty: not looked at).
std::optional<StoreTrouble> ofWriteFailure(const std::exception_ptr &error, const QString &folder = {});

// The user's text for `trouble`, looked up in the application's one text context, "Orvinta".
QString text(StoreTrouble trouble);

// The user's text, shown once, for a store file that was renamed aside to `asidePath` and replaced by a new
// one: at launch because it could not be read, or while saving because it turned out damaged.
QString keptAsideText(const QString &asidePath, bool damagedWhileSaving);

// The user's text, shown once, for a store file that was deleted, moved or replaced while open, after a new one
// was made at its place with this run's meetings; `replacementPath`, when not empty, is where the file found in
// its place was kept.
QString lostStoreText(const QString &replacementPath = {});

// The plain words for the log.
QString logWords(StoreTrouble trouble);

} // namespace StoreTroubles
