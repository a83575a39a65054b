#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

// What the application lists about an alert on screen, whichever style made it, so a test driver can read it
// and tap its buttons by title.
class PresentedAlert {
public:
    virtual ~PresentedAlert() = default;

    virtual std::string alertTitle() const = 0;
    virtual std::string alertMessage() const = 0;
    // Button titles by button index.
    virtual std::vector<std::string> alertButtonTitles() const = 0;
    virtual bool isActionSheet() const { return false; }
    // Taps the button as the user would (the alert goes away and its callbacks run); false when out of range.
    virtual bool tapAlertButton(std::size_t index) = 0;
};

} // namespace ui
