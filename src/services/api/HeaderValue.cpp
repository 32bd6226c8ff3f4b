/*
 * Tests a whole string character by character within a length bound, so a value from the service
 * is either taken as it stands or refused.
 */
#include "services/api/HeaderValue.h"

#include <algorithm>

namespace HeaderValue {

bool isBearerToken(const QString &token)
{
    if (token.isEmpty() || token.size() > maxTokenLength)
        return false;
    const auto isTokenChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
               u == u'.' || u == u'_' || u == u'~' || u == u'+' || u == u'/';
    };
    // Searching from the end finds where the trailing "=" run starts: "ab==" gives a body of 2. A
    // string of "=" alone gives 0 and is refused, and a "=" further forward fails isTokenChar.
    const auto padding = std::find_if_not(token.crbegin(), token.crend(), [](QChar c) { return c == u'='; });
    const qsizetype body = token.crend() - padding;
    return body > 0 && std::all_of(token.cbegin(), token.cbegin() + body, isTokenChar);
}

bool isVisibleAscii(const QString &text, qsizetype maxLength)
{
    return !text.isEmpty() && text.size() <= maxLength &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace HeaderValue
