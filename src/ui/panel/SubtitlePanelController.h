#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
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
// Where no compositing manager draws the desktop, the panel is drawn opaque in the bubble's colour, so that its
// rounded shape (a window mask) has clean corners.
//
// Until the user moves it, the panel stands at its default place (see `defaultPosition`), worked out afresh each
// time it is shown, so it keeps clear of the main window where that window stands then.
//
// `content` is what the panel shows (a SubtitleOverlayModel fed with the meeting's lines). Like the meeting
// session it stands for, it is handed to the panel when the panel is made; set it before the first show.
class SubtitlePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    Q_PROPERTY(QObject *content READ content WRITE setContent NOTIFY contentChanged)
    // The part of the main window that a running meeting can do without (its transcript): the only part of it a
    // panel at its default place may cover, where the screen has no free place left.
    Q_PROPERTY(QQuickItem *coverableArea READ coverableArea WRITE setCoverableArea NOTIFY coverableAreaChanged)
public:
    static constexpr QSize panelSize{760, 180};
    // The panel's bottom edge stands this far above the bottom of the screen's free area (above the panels).
    static constexpr int bottomMargin = 72;
    // The space a panel moved off the main window keeps from the window's edge.
    static constexpr int windowGap = 8;
    static constexpr char frameKey[] = "FloatingSubtitles";

    // Where the main window stands on the screen: its frame, and within it the part the panel may cover (empty
    // when there is none).
    struct MainWindowPlace {
        QRect frame;
        QRect coverable;
    };

    SubtitlePanelController(QQmlEngine &engine, core::Settings &settings, core::Clock &clock,
                            QObject *parent = nullptr);
    ~SubtitlePanelController() override;

    // Shows the panel (making it on the first call) without activating the application, or hides it.
    // Hiding before the panel was ever shown does nothing.
    Q_INVOKABLE void setVisible(bool visible);

    QObject *content() const { return m_content; }
    void setContent(QObject *content);

    QQuickItem *coverableArea() const { return m_coverableArea; }
    void setCoverableArea(QQuickItem *area);

    // The application's main window, which a panel at its default place keeps clear of.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }

    // The panel, once it has been made.
    QQuickWindow *panel() const { return m_panel; }

    // Where a panel without a place of the user's stands: centred on the free area of the screen, its bottom edge
    // `bottomMargin` above the area's bottom; at the origin when there is no screen. Where that place would cover
    // the main window, the first of these that lies in the free area: `windowGap` below the window, as far above
    // it, beside it (at the same height, on the side nearer the centre); else over the window's coverable part,
    // its bottom edge on that part's bottom, so that the bubble (which grows upwards from the panel's bottom)
    // covers none of the window's controls. With none of these, the place above the bottom.
    static QPoint defaultPosition(const std::optional<QRect> &availableArea,
                                  const std::optional<MainWindowPlace> &mainWindow = std::nullopt);

signals:
    void contentChanged();
    void coverableAreaChanged();

private slots:
    void updatePanelMask();

private:
    void makePanel();
    // Puts the panel at its default place, unless it stands at a place of the user's.
    void placeUnlessTheUsers();
    std::optional<MainWindowPlace> mainWindowPlace() const;

    QQmlEngine &m_engine;
    core::Settings &m_settings;
    core::Clock &m_clock;
    QPointer<QObject> m_content;
    QPointer<QQuickItem> m_coverableArea;
    QPointer<QQuickWindow> m_panel;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<FrameAutosave> m_autosave;
};
