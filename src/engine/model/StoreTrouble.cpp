#include "engine/model/StoreTrouble.h"

#include "core/AppError.h"

#include <QCoreApplication>

#include <sqlite3.h>

namespace StoreTroubles {

namespace {

std::optional<int> sqliteCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::PlatformError &e) {
        if (e.domain() == QLatin1String("SQLite"))
            return e.code() & 0xff;
    } catch (...) {
    }
    return std::nullopt;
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

std::optional<StoreTrouble> ofWriteFailure(const std::exception_ptr &error)
{
    switch (sqliteCode(error).value_or(SQLITE_OK)) {
    case SQLITE_FULL:
        return StoreTrouble::diskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return StoreTrouble::readOnly;
    case SQLITE_IOERR:
        return StoreTrouble::writeFailed;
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
    case StoreTrouble::diskFull:
        return QCoreApplication::translate("Orvinta",
                                           "Meetings can't be saved on this computer right now: the disk is full.");
    case StoreTrouble::writeFailed:
        break;
    }
    return QCoreApplication::translate("Orvinta",
                                       "Meetings can't be saved on this computer right now: the disk could not be written.");
}

QString logWords(StoreTrouble trouble)
{
    switch (trouble) {
    case StoreTrouble::keptInMemory:
        return QStringLiteral("the store could not be opened; kept in memory only");
    case StoreTrouble::readOnly:
        return QStringLiteral("the store is read-only");
    case StoreTrouble::diskFull:
        return QStringLiteral("the disk is full");
    case StoreTrouble::writeFailed:
        break;
    }
    return QStringLiteral("the disk could not be written");
}

} // namespace StoreTroubles
