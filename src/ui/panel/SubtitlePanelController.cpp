#include "ui/panel/SubtitlePanelController.h"

#include "engine/log/AppLog.h"
#include "ui/panel/DesktopCompositing.h"
#include "ui/panel/FrameAutosave.h"
#include "ui/panel/WorkspacePinning.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

const QUrl panelSource(QStringLiteral("qrc:/Orvinta/qml/panel/SubtitlePanel.qml"));

// A rounded rectangle as a region, so that even without a compositor the panel shows its bubble's own shape.
QRegion roundedRegion(const QRect &rect, int radius)
{
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    const int d = 2 * radius;
    QRegion region(rect.adjusted(radius, 0, -radius, 0));
    region += rect.adjusted(0, radius, 0, -radius);
    region += QRegion(QRect(rect.left(), rect.top(), d, d), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() + 1 - d, rect.top(), d, d), QRegion::Ellipse);
    region += QRegion(QRect(rect.left(), rect.bottom() + 1 - d, d, d), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() + 1 - d, rect.bottom() + 1 - d, d, d), QRegion::Ellipse);
    return region;
}

} // namespace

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

void SubtitlePanelController::setCoverableArea(QQuickItem *area)
{
    if (m_coverableArea == area)
        return;
    m_coverableArea = area;
    emit coverableAreaChanged();
}

QPoint SubtitlePanelController::defaultPosition(const std::optional<QRect> &availableArea,
                                                const std::optional<MainWindowPlace> &mainWindow)
{
    if (!availableArea)
        return {0, 0};
    const QRect &area = *availableArea;
    const QPoint abovePanels(area.x() + area.width() / 2 - panelSize.width() / 2,
                             area.y() + area.height() - bottomMargin - panelSize.height());
    if (!mainWindow || !QRect(abovePanels, panelSize).intersects(mainWindow->frame))
        return abovePanels;

    const QRect &frame = mainWindow->frame;
    const QPoint right(frame.right() + 1 + windowGap, abovePanels.y());
    const QPoint left(frame.left() - windowGap - panelSize.width(), abovePanels.y());
    const bool rightIsNearer = std::abs(right.x() - abovePanels.x()) <= std::abs(left.x() - abovePanels.x());
    const QPoint clearOfTheWindow[] = {
        {abovePanels.x(), frame.bottom() + 1 + windowGap},
        {abovePanels.x(), frame.top() - windowGap - panelSize.height()},
        rightIsNearer ? right : left,
        rightIsNearer ? left : right,
    };
    for (const QPoint &place : clearOfTheWindow) {
        if (area.contains(QRect(place, panelSize)))
            return place;
    }
    if (!mainWindow->coverable.isEmpty())
        return {abovePanels.x(), std::max(area.y(), mainWindow->coverable.bottom() + 1 - panelSize.height())};
    return abovePanels;
}

std::optional<SubtitlePanelController::MainWindowPlace> SubtitlePanelController::mainWindowPlace() const
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return std::nullopt;
    MainWindowPlace place{m_mainWindow->frameGeometry(), {}};
    if (m_coverableArea && m_coverableArea->window() == m_mainWindow && m_coverableArea->isVisible()) {
        const QPointF topLeft = m_coverableArea->mapToGlobal(QPointF(0, 0));
        place.coverable = QRectF(topLeft, m_coverableArea->size()).toRect() & place.frame;
    }
    return place;
}

void SubtitlePanelController::placeUnlessTheUsers()
{
    if (m_autosave->holdsUsersPlace())
        return;
    const auto mainWindow = mainWindowPlace();
    // The screen of the main window, where the user looks; the primary one while that window is not shown.
    const QScreen *screen = mainWindow ? m_mainWindow->screen() : QGuiApplication::primaryScreen();
    m_autosave->place(defaultPosition(screen ? std::optional(screen->availableGeometry()) : std::nullopt,
                                      mainWindow));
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
    if (m_panel->isVisible()) {
        m_panel->raise(); // to the front again
        return;
    }
    placeUnlessTheUsers();
    m_panel->setProperty("composited", desktopComposites(*m_panel));
    showOnAllWorkspaces(*m_panel); // read by the window manager when it takes the window on
    m_panel->show(); // mapped on top; the window takes no focus, so the active application stays active
    showOnAllWorkspaces(*m_panel); // and asked again: a manager still busy with the last hide may have reset it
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

    const auto bubble = window->metaObject()->property(window->metaObject()->indexOfProperty("bubbleRect"));
    connect(window, bubble.notifySignal(), this,
            metaObject()->method(metaObject()->indexOfSlot("updatePanelMask()")));

    // Restores a place the user left the panel at in an earlier run; without one, the panel is placed as it is shown.
    m_autosave = std::make_unique<FrameAutosave>(*window, QString::fromLatin1(frameKey), m_settings, m_clock);
    m_panel = window;
    updatePanelMask();
}

void SubtitlePanelController::updatePanelMask()
{
    if (!m_panel)
        return;
    const QRect bubble = m_panel->property("bubbleRect").toRectF().toAlignedRect();
    // An empty mask would mean "no mask" (the whole panel). Without a bubble the mask is one pixel outside the
    // window: the window system keeps only the part of a mask within the window, which is nothing at all.
    m_panel->setMask(bubble.isEmpty() ? QRegion(-1, -1, 1, 1)
                                      : roundedRegion(bubble, qRound(m_panel->property("bubbleRadius").toReal())));
}
