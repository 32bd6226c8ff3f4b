/*
 * Works a PulseAudio server by running pactl and paplay as child processes and reading their
 * output and exit codes. Short commands go through run(), which waits for them, while play()
 * leaves paplay running and keeps its process in m_playbacks. The children inherit this process's
 * environment, so PULSE_SERVER decides which server they reach. m_microphoneArguments ties
 * unloading to loading: while it holds text, the microphone module is out and the destructor puts
 * it back.
 */
#include "support/audio/PulseAudioControl.h"

#include "support/speech/SpeechSynthesizer.h"

#include <QRegularExpression>

namespace testing_support {

namespace {
const QString microphoneModule = QStringLiteral("module-remap-source");
const QString microphoneSource = QStringLiteral("virtmic");
} // namespace

PulseAudioControl::PulseAudioControl() = default;

PulseAudioControl::~PulseAudioControl()
{
    for (auto &playback : m_playbacks) {
        playback->kill();
        playback->waitForFinished();
    }
    // Not empty only after an unload that no successful load has followed, so a microphone still
    // in place is not loaded twice.
    if (!m_microphoneArguments.isEmpty())
        loadMicrophone();
}

// The first argument is the program, so the list must not be empty. `ok` turns false on a failed
// start, a crash, a non-zero exit code or 10 seconds without an end. Callers that only search the
// output can leave it out: with nothing printed, no line matches.
QString PulseAudioControl::run(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(arguments.first(), arguments.mid(1));
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool PulseAudioControl::isReachable()
{
    bool ok = false;
    run({QStringLiteral("pactl"), QStringLiteral("info")}, &ok);
    return ok;
}

platform::audio::AudioFormat PulseAudioControl::sourceFormat(const QString &source)
{
    // "2	virtmic	module-remap-source.c	s16le 2ch 44100Hz	IDLE"
    const auto lines = run({QStringLiteral("pactl"), QStringLiteral("list"), QStringLiteral("short"),
                            QStringLiteral("sources")})
                           .split('\n');
    static const QRegularExpression spec(QStringLiteral("\\s(\\d+)ch\\s(\\d+)Hz"));
    for (const auto &line : lines) {
        const auto fields = line.split('\t');
        // The name is compared as a whole field, so "virt" does not match "virt.monitor". The size
        // check also drops the empty string after the last line feed.
        if (fields.size() < 4 || fields[1] != source)
            continue;
        // For "s16le 2ch 44100Hz" the captures are "2" and "44100", which float32 takes the other
        // way round: rate first, then channels.
        const auto match = spec.match(line);
        if (match.hasMatch())
            return platform::audio::AudioFormat::float32(match.captured(2).toDouble(), match.captured(1).toInt());
    }
    return {};
}

QString PulseAudioControl::speechFile()
{
    return speechFile(QStringLiteral("Good morning everyone, shall we begin the meeting with the quarterly numbers?"));
}

QString PulseAudioControl::speechFile(const QString &sentence)
{
    if (const auto made = m_speech.constFind(sentence); made != m_speech.constEnd())
        return *made;
    // Entries are never removed, so the count gives each new sentence an unused name:
    // speech-0.wav, then speech-1.wav.
    const QString path = m_dir.filePath(QStringLiteral("speech-%1.wav").arg(m_speech.size()));
    try {
        SpeechSynthesizer::writeWav(sentence, path);
    } catch (const std::exception &) {
        // A failure is not remembered, so the next call for this sentence tries again.
        return {};
    }
    m_speech.insert(sentence, path);
    return path;
}

QProcess *PulseAudioControl::play(const QString &sink, const QString &file)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, file});
    process->waitForStarted();
    // The vector owns the process through a pointer, so the address handed out stays valid as more
    // playbacks are added, until this object is destroyed.
    m_playbacks.push_back(std::move(process));
    return m_playbacks.back().get();
}

// Also true when nothing was played; it tells that the processes ended, not that they succeeded.
bool PulseAudioControl::playbacksFinished() const
{
    for (const auto &playback : m_playbacks)
        if (playback->state() != QProcess::NotRunning)
            return false;
    return true;
}

bool PulseAudioControl::unloadMicrophone()
{
    // "4	module-remap-source	master=micsink.monitor source_name=virtmic	"
    const auto lines = run({QStringLiteral("pactl"), QStringLiteral("list"), QStringLiteral("short"),
                            QStringLiteral("modules")})
                           .split('\n');
    for (const auto &line : lines) {
        const auto fields = line.split('\t');
        // addInput() loads the same kind of module, so the source name has to match too. In the
        // line above, field 0 is the index "4" that unload-module takes and field 2 holds the
        // arguments to save.
        if (fields.size() >= 3 && fields[1] == microphoneModule &&
            fields[2].contains(QStringLiteral("source_name=") + microphoneSource)) {
            bool ok = false;
            run({QStringLiteral("pactl"), QStringLiteral("unload-module"), fields[0]}, &ok);
            // Saved only once the module is really gone, since this text is what marks the
            // microphone as unloaded.
            if (ok)
                m_microphoneArguments = fields[2].trimmed();
            return ok;
        }
    }
    return false;
}

bool PulseAudioControl::addOutput(const QString &sink)
{
    bool ok = false;
    run({QStringLiteral("pactl"), QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
         QStringLiteral("sink_name=") + sink},
        &ok);
    return ok;
}

// The null sink comes first because the remapped source takes its monitor as master: feed
// "headsetfeed" gives master=headsetfeed.monitor.
bool PulseAudioControl::addInput(const QString &source, const QString &feed)
{
    bool ok = false;
    run({QStringLiteral("pactl"), QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
         QStringLiteral("sink_name=") + feed},
        &ok);
    if (!ok)
        return false;
    run({QStringLiteral("pactl"), QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
         QStringLiteral("master=") + feed + QStringLiteral(".monitor"), QStringLiteral("source_name=") + source},
        &ok);
    return ok;
}

bool PulseAudioControl::setDefaultSink(const QString &sink)
{
    bool ok = false;
    run({QStringLiteral("pactl"), QStringLiteral("set-default-sink"), sink}, &ok);
    return ok;
}

bool PulseAudioControl::setDefaultSource(const QString &source)
{
    bool ok = false;
    run({QStringLiteral("pactl"), QStringLiteral("set-default-source"), source}, &ok);
    return ok;
}

bool PulseAudioControl::loadMicrophone()
{
    QStringList arguments{QStringLiteral("pactl"), QStringLiteral("load-module"), microphoneModule};
    // The saved line becomes separate arguments again, such as "master=micsink.monitor" and
    // "source_name=virtmic".
    arguments += m_microphoneArguments.split(' ', Qt::SkipEmptyParts);
    bool ok = false;
    run(arguments, &ok);
    // Kept when loading fails, so that a later call or the destructor can try again.
    if (ok)
        m_microphoneArguments.clear();
    return ok;
}

} // namespace testing_support
