/*
 * Hands the escaping of a parameter value to the platform's form encoder.
 */
#include "app/kit/NSStringURLEncoding.h"

#include "platform/base/UrlEscaping.h"

std::string NSStringURLEncoding::URLEncodedString(std::string_view text) { return base::formUrlEncode(text); }
