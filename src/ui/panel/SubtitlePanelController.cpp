#include "ui/panel/SubtitlePanelController.h"

#include "engine/log/AppLog.h"
#include "ui/panel/FrameAutosave.h"
#include "ui/panel/WorkspacePinning.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {
const QUrl panelSource(QStringLiteral("qrc:/Orvinta/qml/panel/SubtitlePanel.qml"));
}

SubtitlePanelController::SubtitlePanelController(QQmlEngine &engine, core::Settings &settings, core::Clock &clock,
                                                 QObject *parent)
    : QObject(parent), m_engine(engine), m_settings(settings), m_clock(clock)
{
}

SubtitlePanelController::~SubtitlePanelController()
{
    m_autosave.reset(); // saves a move that is still waiting, while the panel is still there
    delete m_panel.data();
}

void SubtitlePanelController::setContent(QObject *content)
{
    if (m_content == content)
        return;
    m_content = content;
    emit contentChanged();
}

QPoint SubtitlePanelController::defaultPosition(const std::optional<QRect> &availableArea)
{
    if (!availableArea)
        return {0, 0};
    const QRect &area = *availableArea;
    return {area.x() + area.width() / 2 - panelSize.width() / 2,
            area.y() + area.height() - bottomMargin - panelSize.height()};
}

void SubtitlePanelController::setVisible(bool visible)
{
    if (!visible) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (!m_panel)
        makePanel();
    if (!m_panel)
        return;
    showOnAllWorkspaces(*m_panel);
    if (m_panel->isVisible()) {
        m_panel->raise(); // to the front again
        return;
    }
    m_panel->show(); // mapped on top; the window takes no focus, so the active application stays active
}

void SubtitlePanelController::makePanel()
{
    QQmlComponent component(&m_engine, panelSource);
    auto *object = component.createWithInitialProperties({{QStringLiteral("content"), QVariant::fromValue(
                                                               m_content.data())}});
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        logError(QStringLiteral("ui"), QStringLiteral("the subtitle panel could not be made: ") +
                                           component.errorString().trimmed());
        delete object;
        return;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);

    // Only the bubble is drawn: the rest of the window lets the desktop through.
    auto format = window->format();
    format.setAlphaBufferSize(8);
    window->setFormat(format);

    const QScreen *screen = QGuiApplication::primaryScreen();
    window->setPosition(defaultPosition(screen ? std::optional(screen->availableGeometry()) : std::nullopt));
    // Last: a place remembered from an earlier run takes the default's place.
    m_autosave = std::make_unique<FrameAutosave>(*window, QString::fromLatin1(frameKey), m_settings, m_clock);
    m_panel = window;
}
