/*
 * Shows a grey screen with its title in the bar and in a centred label, and registers a factory
 * that makes a new one for each request.
 */
#include "app/account/MinePlaceholderViewController.h"

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

void MinePlaceholderViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(title_);
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    setBackButton();
    auto label = ui::Label::create({0, 200, view()->bounds().size.width, 30});
    label->setText(title_);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(ui::Color::fromRGB255(160, 160, 160));
    label->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(label);
}

void MinePlaceholderViewController::registerIfMissing(const std::string& storyboardName,
                                                      const std::string& identifier, const std::string& title) {
    if (auto storyboard = ui::Storyboard::named(storyboardName)) {
        const auto ids = storyboard->identifiers();
        // An existing registration wins and is left untouched. A storyboard that is not known yet
        // skips this check and goes straight to registering.
        if (std::find(ids.begin(), ids.end(), identifier) != ids.end()) return;
    }
    // The title is captured by value because the factory outlives this call.
    ui::Storyboard::registerFactory(storyboardName, identifier,
                                    [title] { return std::make_shared<MinePlaceholderViewController>(title); });
}
