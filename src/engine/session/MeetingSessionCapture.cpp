// A capture whose recording ends on its own mid-meeting (the sound server went away, say): the meeting keeps
// running and keeps its lines, the error banner says why nothing is heard, and the banner goes once every
// capture records again (the captures come back by themselves) or the meeting stops.
#include "engine/session/MeetingSession.h"

#include <QCoreApplication>

#include <algorithm>

QString MeetingSession::captureLostMessage()
{
    return QCoreApplication::translate(
        "Orvinta", "Orvinta can't hear the meeting right now: the sound server or the recording device stopped. "
                   "Listening resumes by itself as soon as it is back, and the lines so far are kept.");
}

AudioCapture::RecordingHandler MeetingSession::recordingHandler(const ChannelPtr &channel)
{
    // The channel owns the capture that keeps this handler: it holds the channel weakly.
    return [session = QPointer<MeetingSession>(this), weakChannel = std::weak_ptr<Channel>(channel)](bool recording) {
        const auto channel = weakChannel.lock();
        if (session && channel)
            session->captureRecordingChanged(channel, recording);
    };
}

void MeetingSession::captureRecordingChanged(const ChannelPtr &channel, bool recording)
{
    // Only the channels of a meeting that is starting or running; Stop ends the others' waiting itself.
    if (m_phase != Phase::starting && m_phase != Phase::running)
        return;
    if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end())
        return;
    channel->captureLost = !recording;
    if (!recording)
        setFailureMessage(captureLostMessage());
    else
        clearCaptureLostMessage();
}

void MeetingSession::clearCaptureLostMessage()
{
    const bool waiting = std::any_of(m_channels.begin(), m_channels.end(),
                                     [](const ChannelPtr &channel) { return channel->captureLost; });
    // Another text (a failure, or one the banner was given meanwhile) stays.
    if (!waiting && m_errorMessage == captureLostMessage())
        setFailureMessage(std::nullopt);
}
