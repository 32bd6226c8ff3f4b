#pragma once

#include <QString>

namespace testing_support {

// Speech for tests, synthesized by festival (scripts/setup installs it with both voices). The recognizer's own
// command line understands the clear voice nearly word for word, so tests can check the words they get back.
class SpeechSynthesizer {
public:
    enum class Voice {
        clear,   // the HTS voice cmu_us_slt_arctic_hts: close to a person
        diphone, // the older diphone voice kal_diphone: harder to recognize
    };

    // Writes `text` spoken by `voice` into a WAV file at `path` (16-bit mono at the voice's own rate). The text
    // reaches festival on its standard input, never through a shell. Throws std::runtime_error when festival is
    // missing or fails.
    static void writeWav(const QString &text, const QString &path, Voice voice = Voice::clear);

    // "slt" or "kal", for file names and reports.
    static QString name(Voice voice);
};

} // namespace testing_support
