#pragma once

#include <QColor>
#include <QDir>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace gallery {

// Renders QML scenes to PNG files and keeps count of the scenes that failed (QML errors, nothing drawn).
class Gallery {
public:
    Gallery(QQmlEngine &engine, const QString &folder);

    // Brings a scene that is on screen into the state to draw (presses, answers, time passing).
    using Prepare = std::function<void(QQuickItem &root)>;

    // Renders the Item at `source`, made with `properties`, at its own size, in the light and the dark palette
    // when `bothPalettes` is set ("<name>.png" and "<name>-dark.png"). `prepare`, when given, runs once the
    // scene is shown and before it is drawn. A scene whose root has a `drawnWindow` (a dialog's window) is drawn
    // as that window shows.
    void render(const QString &name, const QUrl &source, const QVariantMap &properties = {},
                bool bothPalettes = false, const Prepare &prepare = {});

    const QStringList &failures() const { return m_failures; }
    int written() const { return m_written; }

private:
    void renderOnce(const QString &name, const QUrl &source, const QVariantMap &properties, const Prepare &prepare);
    void save(const QString &name, QQuickWindow &window);

    QQmlEngine &m_engine;
    QDir m_folder;
    QStringList m_failures;
    int m_written = 0;
};

} // namespace gallery
