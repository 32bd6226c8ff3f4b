/*
 * Keeps a timed record of an area of the X screen and works out from it when a part last changed.
 * A background thread turns DAMAGE reports into timestamped pixel copies while a recording is on,
 * and the caller's thread switches recording on and off and takes the result. The recording and
 * its on/off flag are shared under one mutex, while an eventfd wakes the thread from its wait. The
 * replay works on the handed-over recording alone, so it needs no lock.
 */
#include "latency/ScreenAreaChanges.h"

#include <QPainter>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The DAMAGE report's flag for "more reports of the same drawing follow".
constexpr uint8_t moreFollow = 0x80;

} // namespace

ScreenAreaChanges::ScreenAreaChanges()
{
    if (!valid())
        return;
    m_server.reportEveryDrawing();
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

ScreenAreaChanges::~ScreenAreaChanges()
{
    // Not joinable when the constructor returned early. The flag is set before the write, so the
    // woken thread finds it, and the eventfd is closed only after the join because the thread
    // polls it.
    if (m_thread.joinable()) {
        m_ending = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_wake >= 0)
        close(m_wake);
}

QImage ScreenAreaChanges::grab(const QRect &part)
{
    xcb_connection_t *connection = m_server.connection();
    auto *reply = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_server.root(), part.x(),
                                                    part.y(), part.width(), part.height(), ~0u),
                                      nullptr);
    if (!reply)
        return {};
    // 24-bit colour in 32-bit pixels, each row padded to 32 bits: one pixel a word, as QImage's RGB32.
    QImage image(xcb_get_image_data(reply), part.width(), part.height(), part.width() * 4, QImage::Format_RGB32);
    // The image above only wraps the reply's memory, so a deep copy is needed before that is
    // freed.
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

void ScreenAreaChanges::start(const QRect &area)
{
    {
        std::lock_guard lock(m_mutex);
        m_recording = Recording{area, {}, {}};
        m_recordingNow = true;
    }
    // Taken after recording started: a drawing meanwhile is in both, and the replay puts it over this picture.
    const QImage first = grab(area);
    {
        std::lock_guard lock(m_mutex);
        m_recording.first = first;
    }
    // The reply may have brought reports the thread's wait does not see on the socket: wake it.
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
}

ScreenAreaChanges::Recording ScreenAreaChanges::stop()
{
    std::lock_guard lock(m_mutex);
    m_recordingNow = false;
    // The area may outlive the move, so the thread goes by the flag to know whether a recording is
    // on.
    return std::move(m_recording);
}

void ScreenAreaChanges::run()
{
    QRect drawn; // the parts of the area drawn by the reports of one drawing so far
    uint32_t stamp = 0;
    xcb_connection_t *connection = m_server.connection();
    pollfd waits[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_ending) {
        // Events already queued are drained before waiting: a reply read by either thread can
        // queue events, and poll() would not see those on the socket.
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return;
            poll(waits, 2, -1);
            uint64_t woken = 0;
            if (waits[1].revents & POLLIN)
                [[maybe_unused]] const auto read = ::read(m_wake, &woken, sizeof woken);
            continue;
        }
        if (m_server.isDamageReport(event)) {
            const auto *report = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            QRect area;
            {
                std::lock_guard lock(m_mutex);
                if (m_recordingNow)
                    area = m_recording.area;
            }
            // With no recording on, the area is null and the intersection empty, so the report is
            // dropped.
            const QRect part = QRect(report->area.x, report->area.y, report->area.width, report->area.height) & area;
            if (!part.isEmpty()) {
                if (drawn.isEmpty())
                    stamp = report->timestamp;
                drawn |= part;
            }
            // The reports of one drawing are merged into their bounding rectangle and copied once,
            // at the last one, stamped with the first that touched the area. The copy is made
            // without the lock, so the flag is checked again before storing.
            if (!(report->level & moreFollow) && !drawn.isEmpty()) {
                Drawing drawing{m_server.clock().toMonotonic(stamp), drawn, grab(drawn)};
                drawn = {};
                std::lock_guard lock(m_mutex);
                if (m_recordingNow)
                    m_recording.drawings.push_back(std::move(drawing));
            }
        }
        std::free(event);
    }
}

std::optional<double> ScreenAreaChanges::Recording::showingSince(const QRect &part, double moment, int *changes,
                                                                QImage *pictures) const
{
    if (!area.contains(part) || first.isNull())
        return std::nullopt;
    const QRect inFirst = part.translated(-area.topLeft());
    // What the area showed after each drawing up to `moment`, and `part` of it.
    QImage screen = first;
    // The entry at 0 stands for the state before any drawing. With drawings at 100, 120 and 150
    // and a moment of 140, where the one at 120 leaves the same pixels, the list ends with 0 and
    // 100: one change, and 100 is returned.
    std::vector<std::pair<double, QImage>> shown{{0, screen.copy(inFirst)}};
    for (const Drawing &drawing : drawings) {
        if (drawing.at > moment)
            break;
        if (!drawing.part.intersects(part))
            continue;
        QPainter painter(&screen);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Screen to area coordinates: with the area at (100, 50), a drawing at (130, 60) lands at
        // (30, 10).
        painter.drawImage(drawing.part.topLeft() - area.topLeft(), drawing.pixels);
        painter.end();
        QImage now = screen.copy(inFirst);
        if (now != shown.back().second)
            shown.emplace_back(drawing.at, std::move(now));
    }
    if (changes)
        *changes = static_cast<int>(shown.size()) - 1;
    if (pictures) {
        // Without a change, both halves show the first picture.
        const QImage &before = shown[shown.size() > 1 ? shown.size() - 2 : 0].second;
        *pictures = QImage(part.width() * 2 + 8, part.height(), QImage::Format_RGB32);
        pictures->fill(Qt::red);
        QPainter painter(pictures);
        painter.drawImage(0, 0, before);
        painter.drawImage(part.width() + 8, 0, shown.back().second);
    }
    if (shown.size() == 1)
        return std::nullopt;
    return shown.back().first;
}
