#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"

namespace ui {
class Button;
class TextField;
class TextFieldDelegate;
class ViewController;
} // namespace ui

// Helpers both keyword search screens (the Mall tab's and the older home's) are built with.
namespace searchscreen {

// The keyword field at the top of a search screen: rounded, 14 pt, a search return key, `placeholder` shown empty.
std::shared_ptr<ui::TextField> makeSearchField(const std::string& placeholder,
                                               std::weak_ptr<ui::TextFieldDelegate> delegate);
// The "取消" button beside the field; a tap calls `cancel`.
std::shared_ptr<ui::Button> makeCancelButton(std::function<void()> cancel);
// The texts of "hot_words" in a reply object; entries that are not texts are skipped, anything but a list is none.
std::vector<std::string> hotWordsOf(const base::Json& data);
// Closes the search screen without animation, then runs `prepare` and pushes `results` on the opener's navigation
// stack with the tab bar hidden.
void pushResultsAfterDismiss(ui::ViewController& search, const std::shared_ptr<ui::ViewController>& opener,
                             std::shared_ptr<ui::ViewController> results, std::function<void()> prepare);

} // namespace searchscreen
