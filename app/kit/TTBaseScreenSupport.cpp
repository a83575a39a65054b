/*
 * Holds steps common to the base screens as functions that work on the screen passed in and keep
 * no state. The button installers combine a builder from TTBarButtons with its install, and the
 * scroll helpers turn table geometry into the distance left to the end.
 */
#include "app/kit/TTBaseScreenSupport.h"

#include <algorithm>

#include "app/kit/TTBarButtons.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

void TTBaseScreenSupport::styleNavigationBar(ui::ViewController& screen) {
    auto navigation = screen.navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    bar->setTintColor(ui::Color::white());
    bar->setTranslucent(true);
    bar->setBarStyle(ui::BarStyle::Default);
}

void TTBaseScreenSupport::trimImageMemory() { net::ImageLoader::shared().clearMemory(); }

void TTBaseScreenSupport::installBackButton(ui::ViewController& screen, std::function<void()> action) {
    auto navigation = screen.navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    // The first screen has nothing to go back to. The empty check comes first because front()
    // needs an element.
    if (stack.empty() || stack.front().get() == &screen) return;
    TTBarButtons::install(*screen.navigationItem(), TTBarButtons::Side::Left,
                          TTBarButtons::backButton(std::move(action)));
}

void TTBaseScreenSupport::installLeftTitleButton(ui::ViewController& screen, const std::string& title,
                                                 std::function<void()> action) {
    // Passing 44 instead of 0 turns off fitting to the title, so the button keeps this width
    // however long the text is.
    auto button = TTBarButtons::titleButton(title, TTBarButtons::lightTitleColor(), TTBarButtons::pressedTitleColor(),
                                            TTBarButtons::kButtonSize, std::move(action));
    TTBarButtons::install(*screen.navigationItem(), TTBarButtons::Side::Left, button);
}

void TTBaseScreenSupport::resignTextInputs(ui::ViewController& screen) {
    // Looks at direct subviews only; a text field inside a container view or a table cell keeps
    // its focus.
    for (const auto& subview : screen.view()->subviews()) {
        if (std::dynamic_pointer_cast<ui::TextField>(subview) || std::dynamic_pointer_cast<ui::TextView>(subview)) {
            subview->resignFirstResponder();
        }
    }
}

double TTBaseScreenSupport::tableViewHeight(const ui::TableView& table) {
    return std::max(table.contentSize().height, table.frame().height());
}

float TTBaseScreenSupport::endOfTableView(const ui::TableView& table, const ui::ScrollView& scrollView) {
    // With a height of 1000 and 600 points visible, an offset of 300 leaves 100; an offset of 450
    // gives -50.
    return static_cast<float>(tableViewHeight(table) - scrollView.bounds().height() - scrollView.bounds().y());
}
