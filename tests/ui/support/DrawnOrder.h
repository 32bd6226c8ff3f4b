#pragma once

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace testing_support {

// Texts as a hostile service could send them: Latin letters that bidi controls would show in another order than
// they are stored in (a right-to-left override, embedding and isolate, each left open, and one closed).
inline QStringList reorderingTexts()
{
    return {QString(QChar(0x202E)) + "LIAME-DESREVER",
            "one " + QString(QChar(0x202B)) + "two three",
            "one " + QString(QChar(0x2067)) + "two three" + QChar(0x2069) + " four",
            QString(QChar(0x2067)) + "first second"};
}

// The letters and digits of `text` from left to right as Qt lays out one line of it (as a Text item draws it), and
// in the order they are stored; the two differ where the text is reordered.
inline std::pair<QString, QString> lettersDrawnAndStored(const QString &text)
{
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    std::vector<std::pair<qreal, QChar>> placed;
    QString stored;
    for (int i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLetterOrNumber())
            continue;
        placed.emplace_back(line.cursorToX(i), text.at(i));
        stored.append(text.at(i));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString drawn;
    for (const auto &[x, c] : placed)
        drawn.append(c);
    return {drawn, stored};
}

} // namespace testing_support
