#pragma once

#include "core/AppError.h"

#include <vector>

class SqliteDatabase;

// One numbered step of the store's schema. Steps are numbered 1, 2, 3... and never change once released; a
// new schema is a new step.
struct StoreMigration {
    int version;
    const char *sql;
};

// The store file was written by a newer build whose schema this one does not know.
class NewerStoreError : public core::AppError {
public:
    NewerStoreError(int found, int supported) : m_found(found), m_supported(supported) {}
    QString description() const override
    {
        return QStringLiteral("newerSchema(found: %1, supported: %2)").arg(m_found).arg(m_supported);
    }

private:
    int m_found;
    int m_supported;
};

// The store file has the current version number but not the tables and columns this build reads and writes.
class StoreTablesError : public core::AppError {
public:
    explicit StoreTablesError(QString missing) : m_missing(std::move(missing)) {}
    QString description() const override { return QStringLiteral("missingColumn(%1)").arg(m_missing); }

private:
    QString m_missing;
};

namespace StoreSchema {

// The store's migrations, in order.
const std::vector<StoreMigration> &migrations();

// Throws NewerStoreError when `db` was written by a build with more steps than `steps`. Reads only.
void checkVersion(const SqliteDatabase &db, const std::vector<StoreMigration> &steps = migrations());

// Brings `db` (its `user_version`) up to the last of `steps`. Each step runs in its own transaction that ends by
// setting `user_version`, so a step that fails leaves the file at the previous version, whole. Throws
// NewerStoreError when the file's version is beyond the last step, and the failing step's error otherwise.
void migrate(SqliteDatabase &db, const std::vector<StoreMigration> &steps = migrations());

// Throws StoreTablesError naming the first missing "table.column" when `db` lacks a table or column that the
// store's statements use (PRAGMA table_info). Reads only.
void checkTables(const SqliteDatabase &db);

} // namespace StoreSchema
