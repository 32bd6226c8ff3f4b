#include "ui/style/OwnFileDialog.h"

#include <gtest/gtest.h>

namespace {

using ui::OwnFileDialog;

// The name in the file name field is the file, in the folder the dialog shows, as it stands ("#" and "?" are
// letters of it), with ".txt" added where it has no suffix of its own.
TEST(OwnFileDialog, theFileIsTheTypedNameInTheFolderShown)
{
    const struct {
        const char *folder;
        const char *name;
        const char *file; // "" for none
    } cases[] = {
        {"/home/ann", "Notes.txt", "/home/ann/Notes.txt"},
        {"/home/ann", "Notes", "/home/ann/Notes.txt"},
        {"/home/ann", "notes.md", "/home/ann/notes.md"},
        {"/home/ann", "Ideas #2?", "/home/ann/Ideas #2?.txt"},
        {"/home/ann", "Café 100%", "/home/ann/Café 100%.txt"},
        {"/home/ann/v1.2", "Notes", "/home/ann/v1.2/Notes.txt"},
        {"/home/ann", "old.notes/Notes", "/home/ann/old.notes/Notes.txt"},
        {"/home/ann", "/tmp/Notes", "/tmp/Notes.txt"},
        {"/home/ann", "", ""},
        {"/home/ann", "old.notes/", ""},
    };
    for (const auto &c : cases) {
        const QUrl file = OwnFileDialog::fileIn(QUrl::fromLocalFile(QString::fromUtf8(c.folder)),
                                                QString::fromUtf8(c.name), QStringLiteral("txt"));
        if (*c.file == '\0') {
            EXPECT_TRUE(file.isEmpty()) << c.name << " gave " << file.toString().toStdString();
            continue;
        }
        EXPECT_TRUE(file.isLocalFile()) << c.name;
        EXPECT_EQ(file.toLocalFile(), QString::fromUtf8(c.file)) << c.name;
    }
    // A folder that is not on this computer holds no file to save to.
    EXPECT_TRUE(OwnFileDialog::fileIn(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("Notes"),
                                      QStringLiteral("txt")).isEmpty());
}

} // namespace
