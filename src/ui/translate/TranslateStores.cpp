/*
 * True when at least one readiness item is in the unsupported state; an empty list gives false.
 */
#include "ui/translate/TranslateStores.h"

#include <algorithm>

bool TranslateStores::anyUnsupported() const
{
    const auto &items = readinessItems();
    return std::any_of(items.begin(), items.end(),
                       [](const Readiness::Item &item) { return item.state.is(ReadinessState::Case::unsupported); });
}
