/*
 * Runs festival's text2wave as a child process, feeds it the text on standard input and waits for
 * the WAV file. A failure at any checked step becomes an exception.
 */
#include "support/speech/SpeechSynthesizer.h"

#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace testing_support {

namespace {
QString voiceCommand(SpeechSynthesizer::Voice voice)
{
    return voice == SpeechSynthesizer::Voice::clear ? QStringLiteral("(voice_cmu_us_slt_arctic_hts)")
                                                    : QStringLiteral("(voice_kal_diphone)");
}
} // namespace

void SpeechSynthesizer::writeWav(const QString &text, const QString &path, Voice voice)
{
    QProcess festival;
    festival.start(QStringLiteral("text2wave"), {QStringLiteral("-eval"), voiceCommand(voice), QStringLiteral("-o"), path});
    if (!festival.waitForStarted(10000))
        throw std::runtime_error("text2wave (package festival) could not be started");
    festival.write(text.toUtf8());
    // Closing the channel signals the end of the text; without it text2wave would keep waiting for
    // input until the timeout below.
    festival.closeWriteChannel();
    const bool finished = festival.waitForFinished(60000);
    // A plain WAV header takes 44 bytes, so a file no larger holds no samples; a missing file has
    // size 0 and fails too.
    if (!finished || festival.exitStatus() != QProcess::NormalExit || festival.exitCode() != 0
        || QFileInfo(path).size() <= 44)
        throw std::runtime_error("text2wave failed: " + festival.readAllStandardError().toStdString());
}

QString SpeechSynthesizer::name(Voice voice)
{
    return voice == Voice::clear ? QStringLiteral("slt") : QStringLiteral("kal");
}

} // namespace testing_support
