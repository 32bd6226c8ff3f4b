// "Save as Text…" in a fresh home, which has no documents folder: the dialog opens on a folder that exists, lists
// that folder, and saves there.
#include "StoredMeeting.h"

#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRectF>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString savedLine = QStringLiteral("the line that goes into the text file");

class SaveAsTextTest : public RealAppTest {
protected:
    // Opens the history's only meeting and its "Save as Text…" dialog.
    void openSaveDialog()
    {
        ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience));
        ASSERT_TRUE(app->click(QStringLiteral("shareButton")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("saveAsText")); }));
        ASSERT_TRUE(app->click(QStringLiteral("saveAsText")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("fileNameTextField")); }, patience))
            << "the file dialog did not open: " << errors().toStdString();
    }

    // The dialog can be read: it stands in a window wider than the history sheet, its file name field takes a
    // name of some length, and no two texts of its first row (name, size, date) are drawn over each other.
    void expectReadable()
    {
        const QJsonObject window = app->find(QStringLiteral("saveAsTextWindow"));
        const QRectF windowPlace(window.value(QStringLiteral("x")).toDouble(), window.value(QStringLiteral("y")).toDouble(),
                                 window.value(QStringLiteral("width")).toDouble(),
                                 window.value(QStringLiteral("height")).toDouble());
        EXPECT_GE(windowPlace.width(), 560) << "the dialog is drawn in a window too narrow for it";
        EXPECT_TRUE(QRectF(QPointF(), ScreenPixels::grabScreen().size()).contains(windowPlace))
            << "the dialog's window leaves the screen at " << windowPlace.x() << "," << windowPlace.y();
        const double fieldWidth =
            app->find(QStringLiteral("fileNameTextField")).value(QStringLiteral("width")).toDouble();
        EXPECT_GE(fieldWidth, 250) << "the file name field is a stub";
        const QJsonArray texts = app->texts(QStringLiteral("fileDialogDelegate0"));
        EXPECT_EQ(texts.size(), 3) << "a row shows its name, size and date";
        const auto place = [](const QJsonValue &text) {
            const QJsonObject o = text.toObject();
            return QRectF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble(),
                          o.value(QStringLiteral("width")).toDouble(), o.value(QStringLiteral("height")).toDouble());
        };
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(place(texts[i]).intersects(place(texts[j])))
                    << texts[i].toObject().value(QStringLiteral("text")).toString().toStdString() << " runs into "
                    << texts[j].toObject().value(QStringLiteral("text")).toString().toStdString();
    }

    // The names the dialog's list shows.
    QStringList listed()
    {
        QStringList names;
        for (int row = 0; app->isShown(QStringLiteral("fileDialogDelegate%1").arg(row)); ++row)
            names << app->read(QStringLiteral("fileDialogDelegate%1").arg(row), QStringLiteral("fileName")).toString();
        return names;
    }
};

TEST_F(SaveAsTextTest, AHomeWithoutDocumentsSavesIntoTheHomeTheDialogShows)
{
    // A home as a new account has it: no Documents, no user-dirs.dirs; one text file to recognise it by.
    QFile marker(home.filePath(QStringLiteral("Shopping list.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    storeMeeting(storePath(), savedLine);
    ASSERT_FALSE(QDir(home.filePath(QStringLiteral("Documents"))).exists());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    launch(environment);

    ASSERT_NO_FATAL_FAILURE(openSaveDialog());
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return listed().contains(QStringLiteral("Shopping list.txt")); }))
        << "the dialog lists " << listed().join(u',').toStdString();
    ScreenPixels::keepScreen(QStringLiteral("save-as-text-fresh-home"));
    expectReadable();

    ASSERT_TRUE(app->click(QStringLiteral("text:Save")));
    QStringList saved;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        saved = QDir(home.path()).entryList({QStringLiteral("Meeting *.txt")}, QDir::Files);
        return saved.size() == 1 && !app->isShown(QStringLiteral("fileNameTextField"));
    }, patience)) << "saved: " << saved.join(u',').toStdString() << "; " << text(QStringLiteral("saveError")).toStdString();
    EXPECT_FALSE(app->isShown(QStringLiteral("saveError"))) << text(QStringLiteral("saveError")).toStdString();
    QFile file(QDir(home.path()).filePath(saved.value(0)));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return file.size() > 0; }, patience));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(savedLine));
    EXPECT_EQ(app->quit(), 0);
}

} // namespace
