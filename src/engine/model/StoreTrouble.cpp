/*
 * Sorts exceptions into the kinds of store failure a caller can react to, and puts a chosen
 * trouble into words. The classifiers rethrow the exception pointer to learn its type; those for
 * SQLite failures accept only a core::PlatformError of the domain "SQLite", and anything else
 * gives false or no value. ofWriteFailure joins the two halves: it picks a StoreTrouble, which
 * text words for the user and logWords for the log. No state is kept between calls. The pointer
 * passed in must hold an exception, because rethrowing a null one is undefined.
 */
#include "engine/model/StoreTrouble.h"

#include "core/AppError.h"
#include "engine/model/StoreSchema.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>
#include <sys/statvfs.h>

namespace StoreTroubles {

namespace {

// The primary SQLite result code in `error`, or nothing when it is another kind of exception.
// Callers turn nothing into SQLITE_OK, which matches none of their cases.
std::optional<int> sqliteCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::PlatformError &e) {
        // SQLite keeps the primary code in the low byte of an extended one, so the mask lets one
        // case cover a whole family: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10,
        // SQLITE_IOERR.
        if (e.domain() == QLatin1String("SQLite"))
            return e.code() & 0xff;
    } catch (...) {
    }
    return std::nullopt;
}

bool hasNoRoom(const QString &folder)
{
    // f_bavail counts the blocks open to unprivileged processes, so space reserved for root does
    // not count as room. An empty folder or a failed statvfs gives false, which leaves an I/O
    // error reported as writeFailed.
    struct statvfs disk {};
    return !folder.isEmpty() && ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_bavail == 0;
}

} // namespace

bool isEnvironmental(const std::exception_ptr &error)
{
    switch (sqliteCode(error).value_or(SQLITE_OK)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// Both codes are in isEnvironmental's list too, so a caller that treats a busy store differently
// has to ask this first.
bool isBusy(const std::exception_ptr &error)
{
    const int code = sqliteCode(error).value_or(SQLITE_OK);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool isNewerVersion(const std::exception_ptr &error)
{
    // The handler takes the base of any class derived from NewerStoreError as well; every other
    // exception ends in false.
    try {
        std::rethrow_exception(error);
    } catch (const NewerStoreError &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isDamage(const std::exception_ptr &error)
{
    const int code = sqliteCode(error).value_or(SQLITE_OK);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool isTakenIdentifier(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::PlatformError &e) {
        // Compares the full extended code, which is why sqliteCode is not used:
        // SQLITE_CONSTRAINT_PRIMARYKEY is 1555, and masking would leave 19, the code shared by
        // every constraint failure, such as a NOT NULL one.
        return e.domain() == QLatin1String("SQLite") && e.code() == SQLITE_CONSTRAINT_PRIMARYKEY;
    } catch (...) {
    }
    return false;
}

std::optional<StoreTrouble> ofWriteFailure(const std::exception_ptr &error, const QString &folder)
{
    switch (sqliteCode(error).value_or(SQLITE_OK)) {
    case SQLITE_FULL:
        return StoreTrouble::diskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return StoreTrouble::readOnly;
    case SQLITE_IOERR:
        return hasNoRoom(folder) ? StoreTrouble::diskFull : StoreTrouble::writeFailed;
    // Out of memory and interrupted writes end here along with the busy ones: isEnvironmental
    // accepts them, yet they have no trouble to show.
    default:
        return std::nullopt;
    }
}

QString text(StoreTrouble trouble)
{
    switch (trouble) {
    case StoreTrouble::keptInMemory:
        return QCoreApplication::translate(
            "Orvinta", "Meetings can't be saved on this computer right now: the meetings file could not be "
                            "opened. This run's meetings are kept only until you quit.");
    case StoreTrouble::readOnly:
        return QCoreApplication::translate(
            "Orvinta", "Meetings can't be saved on this computer right now: the data folder is read-only. "
                            "Earlier meetings are still shown in History.");
    case StoreTrouble::readOnlyWithoutStore:
        return QCoreApplication::translate(
            "Orvinta", "Meetings can't be saved on this computer right now: the data folder is read-only. "
                       "This run's meetings are kept only until you quit.");
    case StoreTrouble::diskFull:
        return QCoreApplication::translate("Orvinta",
                                           "Meetings can't be saved on this computer right now: the disk is full.");
    case StoreTrouble::newerVersion:
        return QCoreApplication::translate(
            "Orvinta", "Meetings can't be saved on this computer right now: a newer version of Orvinta wrote the "
                       "meetings file, so this version leaves it as it is. This run's meetings are kept only until "
                       "you quit.");
    case StoreTrouble::writeFailed:
        // Leaves the switch for the return below it, so every path returns a text even though the
        // switch has no default.
        break;
    }
    return QCoreApplication::translate("Orvinta",
                                       "Meetings can't be saved on this computer right now: the disk could not be written.");
}

QString keptAsideText(const QString &asidePath, bool damagedWhileSaving)
{
    if (damagedWhileSaving) {
        // The path is filled in after the lookup, since the translation is found by the literal
        // text with its %1 still in place.
        return QCoreApplication::translate(
                   "Orvinta", "The meetings file was damaged. It was kept as %1, and a new one was started with "
                              "the meetings that could be read.")
            .arg(asidePath);
    }
    return QCoreApplication::translate(
               "Orvinta", "The meetings file could not be read. It was kept as %1, and a new one was started.")
        .arg(asidePath);
}

QString lostStoreText(const QString &replacementPath)
{
    if (!replacementPath.isEmpty()) {
        return QCoreApplication::translate(
                   "Orvinta", "The meetings file was replaced while Orvinta was running. The file found in its place "
                              "was kept as %1, and a new one was started with this run's meetings.")
            .arg(replacementPath);
    }
    return QCoreApplication::translate(
        "Orvinta", "The meetings file was deleted, moved or replaced while Orvinta was running. A new one was "
                   "started in its place with this run's meetings.");
}

QString logWords(StoreTrouble trouble)
{
    // These words are not translated, so the log reads the same in every interface language. As in
    // text, writeFailed takes the return after the switch.
    switch (trouble) {
    case StoreTrouble::keptInMemory:
        return QStringLiteral("the store could not be opened; kept in memory only");
    case StoreTrouble::readOnly:
        return QStringLiteral("the store is read-only");
    case StoreTrouble::readOnlyWithoutStore:
        return QStringLiteral("the data folder is read-only");
    case StoreTrouble::diskFull:
        return QStringLiteral("the disk is full");
    case StoreTrouble::newerVersion:
        return QStringLiteral("a newer version wrote the store");
    case StoreTrouble::writeFailed:
        break;
    }
    return QStringLiteral("the disk could not be written");
}

} // namespace StoreTroubles
