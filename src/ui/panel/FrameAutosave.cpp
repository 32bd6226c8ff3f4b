/*
 * Restores a window's saved frame, then turns its geometry signals into delayed writes to the
 * settings. windowMoved starts one timer for a series of moves, and save stores the geometry the
 * window has when the timer runs out. m_usersPlace decides whether anything is written: restoring
 * a place or a foreign move sets it, and place clears it.
 */
#include "ui/panel/FrameAutosave.h"

#include "core/Settings.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// A place counts only while some of it is on a screen: a monitor that is gone must not take the window with it.
bool onSomeScreen(const QRect &frame)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen *screen) { return screen->geometry().intersects(frame); });
}

} // namespace

FrameAutosave::FrameAutosave(QWindow &window, QString key, core::Settings &settings, core::Clock &clock,
                             Keeps keeps, QObject *parent)
    : QObject(parent), m_window(&window), m_key(std::move(key)), m_settings(settings), m_clock(clock)
{
    // Restored before the signals are connected, so changes announced during the restore schedule
    // no save.
    restore(keeps);
    connect(&window, &QWindow::xChanged, this, &FrameAutosave::windowMoved);
    connect(&window, &QWindow::yChanged, this, &FrameAutosave::windowMoved);
    if (keeps == Keeps::placeAndSize) {
        connect(&window, &QWindow::widthChanged, this, &FrameAutosave::windowMoved);
        connect(&window, &QWindow::heightChanged, this, &FrameAutosave::windowMoved);
    }
}

FrameAutosave::~FrameAutosave()
{
    // Also cancels the timer, whose callback holds this object's pointer and must not outlive it.
    flush();
}

void FrameAutosave::restore(Keeps keeps)
{
    const auto saved = decode(m_settings.value(m_key));
    // The size is restored even if the place is then refused. A saved 200 x 100 with a minimum of
    // 300 x 80 becomes 300 x 100.
    if (saved && keeps == Keeps::placeAndSize)
        m_window->resize(saved->size().expandedTo(m_window->minimumSize()));
    if (!saved || !onSomeScreen(QRect(saved->topLeft(), m_window->size())))
        return;
    m_window->setPosition(saved->topLeft());
    m_usersPlace = true;
}

void FrameAutosave::place(const QPoint &position)
{
    // Set before the move, as windowMoved may be called from within setPosition and must recognize
    // the position.
    m_placed = position;
    m_usersPlace = false;
    m_window->setPosition(position);
}

void FrameAutosave::windowMoved()
{
    if (m_placed && m_window->position() == *m_placed)
        return; // the program's own move, told now or when the window system confirms it
    m_usersPlace = true;
    // A waiting save keeps its time: moves at 0 and 300 ms are both covered by the one due at 400
    // ms.
    if (m_pendingSave)
        return;
    m_pendingSave = m_clock.schedule(m_clock.monotonic() + saveDelay, [this] {
        m_pendingSave.reset();
        save();
    });
}

void FrameAutosave::flush()
{
    if (!m_pendingSave)
        return;
    m_clock.cancel(*m_pendingSave);
    m_pendingSave.reset();
    save();
}

void FrameAutosave::save()
{
    // place may have cleared m_usersPlace since the save was scheduled, and the window may be
    // gone; neither case writes.
    if (m_window && m_usersPlace)
        m_settings.setValue(m_key, encode(m_window->geometry()));
}

QJsonValue FrameAutosave::encode(const QRect &frame)
{
    return QJsonObject{{QStringLiteral("x"), frame.x()},
                       {QStringLiteral("y"), frame.y()},
                       {QStringLiteral("width"), frame.width()},
                       {QStringLiteral("height"), frame.height()}};
}

std::optional<QRect> FrameAutosave::decode(const QJsonValue &value)
{
    const auto object = value.toObject();
    int numbers[4];
    const QString keys[4] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                             QStringLiteral("height")};
    for (int i = 0; i < 4; ++i) {
        const auto field = object.value(keys[i]);
        const double number = field.toDouble();
        // Whole numbers within a screen coordinate's range only: anything else was not written by us.
        if (!field.isDouble() || number != std::floor(number) || std::abs(number) > 1'000'000)
            return std::nullopt;
        numbers[i] = static_cast<int>(number);
    }
    // x and y may be negative, as on a screen left of the primary one, but a frame needs a
    // positive size.
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}
