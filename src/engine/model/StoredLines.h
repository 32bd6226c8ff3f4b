#pragma once

#include "engine/model/MeetingLine.h"
#include "engine/model/StoreFile.h"

#include <QString>

#include <vector>

// One meeting's lines as the store file holds them, read on any thread through a connection of its own (the WAL
// journal lets it read beside the context's connection, which goes on writing meanwhile), so that reading the lines
// of a long meeting never holds the main thread up. Made by ModelContext::storedLines once the file is the whole
// truth about them; a plain value that outlives the context.
class StoredLines {
public:
    StoredLines(QString path, StoreFile::Identity identity, qint64 meetingID);

    qint64 meetingID() const { return m_meetingID; }

    // The lines in transcript order (ascending index, then identifier), as a read of the file sees them now. Throws
    // core::PlatformError when the file cannot be read, or when the file at the path is no longer the one the
    // context had open (deleted, moved or replaced since).
    std::vector<MeetingLine::Fields> read() const;

private:
    [[noreturn]] static void throwNotTheStore();

    QString m_path;
    StoreFile::Identity m_identity;
    qint64 m_meetingID = 0;
};
