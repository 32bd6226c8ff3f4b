#pragma once

#include <QString>

#include <cstdint>

namespace platform::translation {

// What a host needs to open a translation session: the two languages (identifiers such as "ja", "en",
// "zh-Hans") and a revision. Two configurations are equal only when all three agree, so giving the same pair a
// new revision tells a host that it must open a fresh session even though the languages did not change.
struct Configuration {
    QString source;
    QString target;
    std::uint64_t revision = 0;

    bool operator==(const Configuration &) const = default;
};

} // namespace platform::translation
