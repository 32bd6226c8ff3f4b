#pragma once

#include <QString>

#include <exception>
#include <optional>

// Why the meetings of this run cannot be kept on disk, as the user is told it.
enum class StoreTrouble {
    keptInMemory, // no store file could be opened: the meetings live until the application quits
    readOnly,     // the store (or its folder) can be read but not written: earlier meetings are still listed
    diskFull,
    writeFailed, // the disk failed to write
};

namespace StoreTroubles {

// A failure of the machine rather than of the stored file or of one change: busy elsewhere, the disk full or
// failing, read-only, out of memory. Retrying the same write later may succeed; renaming the file aside or
// dropping a change would not help.
bool isEnvironmental(const std::exception_ptr &error);

// The trouble an environmental failure of a write means for the user; none for other failures (and for a busy
// store, which a later save gets past).
std::optional<StoreTrouble> ofWriteFailure(const std::exception_ptr &error);

// The user's text for `trouble`, looked up in the application's one text context, "Orvinta".
QString text(StoreTrouble trouble);

// The plain words for the log.
QString logWords(StoreTrouble trouble);

} // namespace StoreTroubles
