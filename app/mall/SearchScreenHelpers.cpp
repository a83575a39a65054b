/*
 * Builds the controls of a search screen, extracts the hot words from a reply and hands over from
 * the search screen to its results. The functions keep no state: callbacks and controllers are
 * moved or copied into closures held by the button or the dismissal.
 */
#include "app/mall/SearchScreenHelpers.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace searchscreen {

std::shared_ptr<ui::TextField> makeSearchField(const std::string& placeholder,
                                               std::weak_ptr<ui::TextFieldDelegate> delegate) {
    auto field = ui::TextField::create();
    field->setAccessibilityIdentifier("textField");
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setFont(ui::Font::systemFont(14));
    field->setPlaceholder(placeholder);
    field->setReturnKeyType(ui::ReturnKeyType::Search);
    field->setDelegate(std::move(delegate));
    return field;
}

std::shared_ptr<ui::Button> makeCancelButton(std::function<void()> cancel) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle("取消");
    button->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    button->setAccessibilityIdentifier("backButtonClicked");
    // The button owns the callback, so one that holds its screen strongly would form a cycle. It
    // must not be empty, because calling an empty std::function throws.
    button->addAction(ui::ControlEvent::TouchUpInside, [cancel = std::move(cancel)](ui::Control&) { cancel(); });
    return button;
}

std::vector<std::string> hotWordsOf(const base::Json& data) {
    std::vector<std::string> words;
    auto hot = data.find("hot_words");
    // For JSON that is not an object, find returns end(), so such a reply gives an empty list too.
    if (hot != data.end() && hot->is_array()) {
        for (const auto& word : *hot) {
            // Order and duplicates are kept: ["a", 3, "b", "a"] gives a, b, a.
            if (word.is_string()) words.push_back(word.get<std::string>());
        }
    }
    return words;
}

void pushResultsAfterDismiss(ui::ViewController& search, const std::shared_ptr<ui::ViewController>& opener,
                             std::shared_ptr<ui::ViewController> results, std::function<void()> prepare) {
    // The closure owns the opener, the results and the callback, so they last until the dismissal
    // completes.
    search.dismissViewController(false, [opener, results = std::move(results), prepare = std::move(prepare)] {
        // Runs before the push so the results screen has its input by then, and runs even when the
        // opener has no navigation controller.
        prepare();
        if (auto navigation = opener->navigationController()) {
            results->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(results, true);
        }
    });
}

} // namespace searchscreen
