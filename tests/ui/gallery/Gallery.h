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

    // Renders the Item at `source`, made with `properties`, at its own size, in the light palette ("<name>.png"),
    // the dark palette the application gives itself ("<name>-dark.png") and qt6ct's darker colour scheme
    // ("<name>-darker.png"); the dark pictures are kept when `bothPalettes` is set. Every text of the scene is
    // measured against its background in each of the three (see shortfalls()). `prepare`, when given, runs once
    // the scene is shown and before it is drawn. A scene whose root has a `drawnWindow` (a dialog's window) is
    // drawn as that window shows.
    void render(const QString &name, const QUrl &source, const QVariantMap &properties = {},
                bool bothPalettes = false, const Prepare &prepare = {});

    const QStringList &failures() const { return m_failures; }
    // The texts that do not stand out enough from their background: "<picture>: <what falls short>".
    const QStringList &shortfalls() const { return m_shortfalls; }
    int written() const { return m_written; }

private:
    void renderOnce(const QString &name, const QUrl &source, const QVariantMap &properties, const Prepare &prepare,
                    bool keep);
    void save(const QString &name, QQuickWindow &window, bool keep);

    QQmlEngine &m_engine;
    QDir m_folder;
    QStringList m_failures;
    QStringList m_shortfalls;
    int m_written = 0;
};

} // namespace gallery
