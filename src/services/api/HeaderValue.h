#pragma once

#include <QString>

// What may stand in a request header that carries a value from the service.
namespace HeaderValue {

// The longest access token sent; a longer one is refused like a malformed one.
inline constexpr qsizetype maxTokenLength = 8192;

// A bearer token as RFC 6750 writes it (b64token): letters, digits and "-._~+/", then any number of "=", at most
// maxTokenLength characters. Nothing else may follow "Bearer " in a header: a space, a control character or a
// line break would change the request.
bool isBearerToken(const QString &token);

// Visible ASCII (0x21 to 0x7E) only, 1 to `maxLength` characters: a token that travels in a JSON body and the
// secret store but never in a header of its own.
bool isVisibleAscii(const QString &text, qsizetype maxLength = maxTokenLength);

} // namespace HeaderValue
