#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

class FrameAutosave;
class QQmlEngine;

namespace core {
class Clock;
class Settings;
}

// Owns the floating subtitle panel: a small frameless window above every other window, on every workspace,
// that never takes the keyboard focus and is dragged by its background. The panel is made the first time it is
// shown and then only shown and hidden, never closed, for the life of the controller; its place is remembered
// under "FloatingSubtitles". Only the subtitle bubble is drawn, and only the bubble takes the pointer: a click
// anywhere else on the panel reaches the window below, as on a desktop that looks through transparent pixels.
//
// `content` is what the panel shows (a SubtitleOverlayModel fed with the meeting's lines). Like the meeting
// session it stands for, it is handed to the panel when the panel is made; set it before the first show.
class SubtitlePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    Q_PROPERTY(QObject *content READ content WRITE setContent NOTIFY contentChanged)
public:
    static constexpr QSize panelSize{760, 180};
    // The panel's bottom edge stands this far above the bottom of the screen's free area (above the panels).
    static constexpr int bottomMargin = 72;
    // The space a panel moved off the main window keeps from the window's edge.
    static constexpr int windowGap = 8;
    static constexpr char frameKey[] = "FloatingSubtitles";

    SubtitlePanelController(QQmlEngine &engine, core::Settings &settings, core::Clock &clock,
                            QObject *parent = nullptr);
    ~SubtitlePanelController() override;

    // Shows the panel (making it on the first call) without activating the application, or hides it.
    // Hiding before the panel was ever shown does nothing.
    Q_INVOKABLE void setVisible(bool visible);

    QObject *content() const { return m_content; }
    void setContent(QObject *content);

    // The application's main window, which a panel at its default place keeps clear of.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }

    // The panel, once it has been made.
    QQuickWindow *panel() const { return m_panel; }

    // Where a panel without a remembered place stands: centred on the free area of the primary screen, its
    // bottom edge `bottomMargin` above the area's bottom; at the origin when there is no screen. Where that place
    // would cover the main window's frame `mainWindow`, the panel stands `windowGap` below the window, else as far
    // above it, whichever fits the free area first; where neither fits it keeps the place above the bottom.
    static QPoint defaultPosition(const std::optional<QRect> &availableArea,
                                  const std::optional<QRect> &mainWindow = std::nullopt);

signals:
    void contentChanged();

private slots:
    void updatePanelMask();

private:
    void makePanel();

    QQmlEngine &m_engine;
    core::Settings &m_settings;
    core::Clock &m_clock;
    QPointer<QObject> m_content;
    QPointer<QQuickWindow> m_panel;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<FrameAutosave> m_autosave;
};
