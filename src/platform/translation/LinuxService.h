#pragma once

#include "platform/translation/Service.h"

namespace platform::translation {

// The translation engine of this Linux build. Debian ships no engine that translates between Japanese, English
// and Chinese, so every pair is unsupported and every session fails to prepare with an error that says so.
// (A pair of one language with itself never reaches the engine: the translator hands such text back itself.)
class LinuxService final : public Service {
public:
    static constexpr auto errorDomain = "orvinta.translation";
    static constexpr int noEngineCode = 1;

    QCoro::Task<Availability> status(QString source, QString target) override;
    std::shared_ptr<Session> installedSession(QString source, QString target) override;
    std::shared_ptr<Session> hostedSession(Configuration configuration) override;
};

} // namespace platform::translation
