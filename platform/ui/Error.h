#pragma once

#include <string>

namespace ui {

// A failure reported to a delegate or callback (a web page that did not load, a refused registration, …).
struct Error {
    std::string domain;
    int code = 0;
    std::string description;

    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace ui
