#include "tests/platform/web/WebTestSupport.h"

#include "platform/base/Bitmap.h"

namespace webtest {

std::string solidPng(int width, int height, std::uint32_t rgba) {
    return base::Bitmap::filled(width, height, rgba).encodePng().value_or("");
}

} // namespace webtest
