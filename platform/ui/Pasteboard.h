#pragma once

#include <optional>
#include <string>

namespace ui {

// The system's general pasteboard: the text the user copied last, for any app screen to read back. Main thread.
class Pasteboard {
public:
    static Pasteboard& general();

    std::optional<std::string> string() const { return string_; }
    void setString(std::string text) { string_ = std::move(text); }
    // Empties the pasteboard.
    void resetForTesting() { string_.reset(); }

private:
    Pasteboard() = default;
    std::optional<std::string> string_;
};

} // namespace ui
