/*
 * Scans the current items for an unsupported state; an empty list gives false.
 */
#include "engine/readiness/MeetingReadiness.h"

#include <algorithm>

bool MeetingReadiness::anyUnsupported() const
{
    const QList<Item> &all = items();
    return std::any_of(all.begin(), all.end(), [](const Item &item) { return item.state.is(State::Case::unsupported); });
}
