#pragma once

#include "core/Clock.h"

#include <QJsonValue>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QWindow;

namespace core {
class Settings;
}

// Keeps a window's frame in the settings under a name as the user leaves it, and puts the window back there when
// the autosave is attached on a later run. The place is restored, and the size too when the autosave keeps it
// (else the size stays the window's own). A move or resize is saved once the window has stood still for a moment
// (a drag moves it many times a second), and at the latest when the autosave goes away. A place the program
// itself gives the window (`place`) is not the user's and is not saved.
class FrameAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr core::Duration saveDelay = std::chrono::milliseconds(400);

    enum class Keeps { place, placeAndSize };

    // Restores the frame saved under `key` (its place when it is still on a screen, its size when `keeps` says
    // so) and then follows the window's moves (and resizes).
    FrameAutosave(QWindow &window, QString key, core::Settings &settings, core::Clock &clock,
                  Keeps keeps = Keeps::place, QObject *parent = nullptr);
    ~FrameAutosave() override;

    // Saves a move that is still waiting.
    void flush();

    // Moves the window to a place of the program's choosing, which is not saved.
    void place(const QPoint &position);
    // Whether the window stands where the user left it: at the place restored from the settings, or moved there
    // since by anyone but `place`.
    bool holdsUsersPlace() const { return m_usersPlace; }

    static QJsonValue encode(const QRect &frame);
    // The frame stored in `value`; nothing when it is missing or not a frame.
    static std::optional<QRect> decode(const QJsonValue &value);

private:
    void restore(Keeps keeps);
    void windowMoved();
    void save();

    QPointer<QWindow> m_window;
    QString m_key;
    core::Settings &m_settings;
    core::Clock &m_clock;
    std::optional<core::Clock::TimerId> m_pendingSave;
    std::optional<QPoint> m_placed;
    bool m_usersPlace = false;
};
