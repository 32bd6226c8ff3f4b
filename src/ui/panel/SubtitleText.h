#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

// One text of the subtitle bubble with its look: an empty `text` is not shown. `minimumScale` below 1 lets the
// text shrink to that share of its size before it is cut at its last line.
struct SubtitleText {
    Q_GADGET
    QML_VALUE_TYPE(subtitleText)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int pixelSize MEMBER pixelSize)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(bool secondary MEMBER secondary)
    Q_PROPERTY(int maximumLines MEMBER maximumLines)
    Q_PROPERTY(double minimumScale MEMBER minimumScale)
public:
    QString text;
    int pixelSize = 13;
    int weight = QFont::Normal;
    bool secondary = false; // drawn in the secondary text colour
    int maximumLines = 1;
    double minimumScale = 1.0;

    friend bool operator==(const SubtitleText &, const SubtitleText &) = default;
};
