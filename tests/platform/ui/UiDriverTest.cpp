/*
 * Drives small sample screens through a UiDriver, which finds views by text, identifier or type,
 * sends them touches and moves time on. SampleApp's window holds a navigation controller over
 * ListController; selecting a row pushes a DetailController, and its button presents an alert.
 * Pushes, pops and alerts are animated, so the tests advance by the transition duration before
 * they check the screen that follows. Other tests check what a driver sets up and gives back
 * around its lifetime: the base URL in the environment and the shared picture loader. Two of the
 * gesture tests put up a window of their own instead of launching an app.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/net/ImageLoader.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

// The sample screens: a list of frames; a row opens its detail screen, whose button confirms with an alert.
class DetailController : public ui::ViewController {
public:
    explicit DetailController(std::string frameName) { setTitle(std::move(frameName)); }

    void viewDidLoad() override {
        auto button = ui::Button::create(ui::ButtonType::System, {20, 100, 200, 44});
        button->setTitle("Order now");
        button->setAccessibilityIdentifier("order");
        // The controller's view owns the button and the button keeps this handler, so a strong
        // pointer captured here would keep the controller alive in a cycle. weak_from_this gives
        // the base type, hence the casts down in both handlers.
        std::weak_ptr<ViewController> weak = weak_from_this();
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            auto self = std::static_pointer_cast<DetailController>(weak.lock());
            if (!self) return;
            // The title doubles as the frame's name, so the row, the bar and the alert carry the
            // same text: the third row leads to "Frame 3 is on its way".
            auto alert = ui::AlertController::create("Ordered", self->title() + " is on its way");
            alert->addAction(ui::AlertAction::create("OK", ui::AlertActionStyle::Default,
                                                     [weak](ui::AlertAction&) {
                                                         if (auto me = std::static_pointer_cast<DetailController>(weak.lock())) ++me->confirmations;
                                                     }));
            self->presentViewController(alert, true);
        });
        view()->addSubview(button);
    }

    // Counts runs of the OK handler, not alerts shown, so it stays 0 while an alert is still
    // waiting for its answer.
    int confirmations = 0;
};

class ListController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Frames");
        table = ui::TableView::create(view()->bounds());
        table->registerCell("Frame", [](const std::string& id) {
            return ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, id);
        });
        // shared_from_this gives the base type, so a cast is needed to reach the two table
        // interfaces. It works only once a shared_ptr owns the controller, which is why this
        // cannot move into a constructor.
        auto self = std::dynamic_pointer_cast<ListController>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
    }
    void viewDidLayoutSubviews() override {
        // The table is null until viewDidLoad has made it, and a layout before then is skipped.
        // Later layouts fit the table to the view again, since the bounds it was created with may
        // have changed.
        if (table) table->setFrame(view()->bounds());
    }
    int numberOfRows(ui::TableView&, int) override { return 30; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, const ui::IndexPath& p) override {
        auto cell = t.dequeueReusableCell("Frame");
        // Rows count from 0 and frames from 1, so row 2 reads "Frame 3" with the price 102. Both
        // texts are set on each call because a dequeued cell may still hold those of another row.
        cell->textLabel()->setText("Frame " + std::to_string(p.row + 1));
        cell->detailTextLabel()->setText("¥" + std::to_string(100 + p.row));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    void didSelectRow(ui::TableView& t, const ui::IndexPath& p) override {
        // Clearing the selection before the push means the row is no longer selected when the user
        // comes back. The push needs this controller to sit inside a navigation controller, as
        // SampleApp arranges.
        t.deselectRow(p, true);
        navigationController()->pushViewController(std::make_shared<DetailController>("Frame " + std::to_string(p.row + 1)), true);
    }

    std::shared_ptr<ui::TableView> table;
};

class SampleApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create();
        // The navigation controller supplies the bar that shows "Frames" and the stack that
        // didSelectRow pushes onto.
        window_->setRootViewController(ui::NavigationController::create(std::make_shared<ListController>()));
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

private:
    std::shared_ptr<ui::Window> window_;
};

TEST(UiDriverTest, RowOpensDetailWhoseButtonRaisesAnAlertThatOkDismisses) {
    testing::UiDriver driver;
    driver.launch([] { return std::make_shared<SampleApp>(); });
    ASSERT_TRUE(std::dynamic_pointer_cast<ListController>(driver.visibleViewController())) << driver.dumpViewTree();
    EXPECT_TRUE(driver.find("Frames")) << "the bar shows the title";

    ASSERT_TRUE(driver.tap("Frame 3")) << driver.dumpViewTree();
    // The push is animated, and moving time on by its full duration completes it before the
    // visible controller is read.
    driver.advance(ui::ViewController::kTransitionDuration);
    auto detail = std::dynamic_pointer_cast<DetailController>(driver.visibleViewController());
    ASSERT_TRUE(detail) << driver.dumpViewTree();
    EXPECT_EQ(detail->title(), "Frame 3");
    EXPECT_EQ(driver.navigationStack().size(), 2u);
    // The list is still on the stack below the detail screen, so this shows that find goes by what
    // is on screen and not by what exists.
    EXPECT_FALSE(driver.find("Frame 4")) << "the list is off screen";

    ASSERT_TRUE(driver.tapById("order"));
    ASSERT_EQ(driver.alerts().size(), 1u) << driver.dumpViewTree();
    EXPECT_EQ(driver.alerts().front()->alertMessage(), "Frame 3 is on its way");
    EXPECT_TRUE(driver.find("Frame 3 is on its way"));

    EXPECT_TRUE(driver.tapAlertButton("OK"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_FALSE(driver.find("Frame 3 is on its way")) << driver.dumpViewTree();
    // The pointer taken before the alert still refers to the same controller. One tap on OK ran
    // the handler once, and dismissing the alert left the detail screen in place rather than
    // popping it.
    EXPECT_EQ(detail->confirmations, 1);
    EXPECT_EQ(driver.visibleViewController(), detail);

    EXPECT_TRUE(driver.tapBack());
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_TRUE(std::dynamic_pointer_cast<ListController>(driver.visibleViewController()));
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

TEST(UiDriverTest, StartsALoopbackShopServerWhenAsked) {
    // An optional keeps an unset variable apart from one set to an empty string. The value is
    // copied because the pointer from getenv may no longer hold once the environment changes.
    auto readBaseUrl = [] {
        const char* value = std::getenv("KELVORA_API_BASE_URL");
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // Read before the driver exists and compared again after the inner scope has destroyed it, so
    // the last comparison covers both a variable that was set beforehand and one that was not.
    const auto before = readBaseUrl();
    {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        testing::UiDriver driver(options);
        ASSERT_NE(driver.server(), nullptr);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the URL begins with this text, whatever port follows.
        EXPECT_EQ(driver.server()->rootUrl().rfind("http://127.0.0.1:", 0), 0u);
        EXPECT_EQ(readBaseUrl(), driver.server()->baseUrl()) << "the app's requests go to the loopback server";
    }
    EXPECT_EQ(readBaseUrl(), before);
    testing::UiDriver plain;
    EXPECT_EQ(plain.server(), nullptr);
}

// The app's picture loader outlives every driver, and a driver starts and ends it empty: no picture, setting or load
// still on its way from one test reaches the next, whose home and server are others.
TEST(UiDriverTest, ThePictureLoaderStartsAndEndsEmpty) {
    auto& loader = net::ImageLoader::shared();
    const auto png = ui::Image::solid(ui::Color::green(), {2, 2})->pngData();
    ASSERT_TRUE(png);
    // Declared outside the scope so that the same address can be looked up in the cache after the
    // driver and its server have gone.
    std::string shown;
    // Changed before the driver is made, so that finding the default inside the scope shows that
    // construction resets it. The same change at the end of the scope does this for destruction.
    // Both rely on 60 differing from the default.
    loader.setMaxCacheAge(60);
    {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        testing::UiDriver driver(options);
        EXPECT_EQ(loader.maxCacheAge(), net::ImageLoader::kDefaultMaxCacheAgeSeconds) << "kept from before the driver";
        auto* server = driver.server();
        ASSERT_NE(server, nullptr);
        server->reply("pictures/shown.png", testing::ShopServer::raw(*png, "image/png"));
        server->reply("pictures/held.png", testing::ShopServer::raw(*png, "image/png"));
        // The gate keeps the second picture's reply back, so that load is still unfinished when
        // the driver is destroyed.
        const auto gate = server->holdReplies("pictures/held.png");
        shown = server->baseUrl() + "/pictures/shown.png";
        bool loaded = false;
        // A failed load passes a null bitmap and leaves the flag false, so the wait below succeeds
        // only when a picture has arrived.
        loader.load(shown, [&](std::shared_ptr<const base::Bitmap> bitmap, std::optional<net::HttpError>) {
            loaded = bitmap != nullptr;
        });
        ASSERT_TRUE(driver.runUntil([&] { return loaded; }));
        ASSERT_NE(loader.memoryCached(shown), nullptr);
        loader.load(server->baseUrl() + "/pictures/held.png",
                    [](std::shared_ptr<const base::Bitmap>, std::optional<net::HttpError>) {});
        // Waiting until the server holds the request makes sure that the download has really left.
        // Without this, the scope could end before there was a transfer to drop.
        ASSERT_TRUE(driver.runUntil([&] { return gate->held() > 0; }));
        loader.setMaxCacheAge(60);
    }
    // The scope ended with one picture in memory, one load unanswered and a changed cache age, and
    // each of these must now be gone.
    EXPECT_EQ(loader.memoryCached(shown), nullptr);
    EXPECT_EQ(loader.pendingLoadCount(), 0u);
    EXPECT_EQ(loader.downloadsInFlight(), 0u);
    EXPECT_EQ(loader.maxCacheAge(), net::ImageLoader::kDefaultMaxCacheAgeSeconds);
    // Whatever the outcome, nothing of this test's stays behind for the next.
    loader.resetForTesting();
}

TEST(UiDriverTest, FindsOnlyVisibleOnScreenViewsUnlessAskedAndDumpsTheTree) {
    testing::UiDriver driver(testing::UiDriver::Options{{320, 480}, 2, false});
    driver.launch([] { return std::make_shared<SampleApp>(); });
    auto list = std::dynamic_pointer_cast<ListController>(driver.visibleViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->view()->window()->bounds().size, (ui::Size{320, 480}));
    // 480 − 64 points of list show rows 1 to 10 (the 10th partly).
    EXPECT_TRUE(driver.find("Frame 10"));
    // Row 11 exists in the data source but lies below the screen, so a search by text must not
    // return it.
    EXPECT_FALSE(driver.find("Frame 11"));

    auto label = ui::Label::create({0, 0, 100, 20});
    label->setText("hidden note");
    // The label is added to the visible list's view, so its hidden flag is what separates the two
    // searches below.
    label->setHidden(true);
    list->view()->addSubview(label);
    EXPECT_FALSE(driver.find("hidden note"));
    EXPECT_TRUE(driver.find("hidden note", {.includeHidden = true}));
    // The table has 30 rows, but only the ten on screen count as matches, the partly visible one
    // included.
    EXPECT_EQ(driver.findAllByType("TableViewCell").size(), 10u);
    EXPECT_NE(driver.dumpViewTree().find("Frame 1"), std::string::npos);

    // A negative y moves the finger up, which scrolls towards the end of the list. The time
    // advanced afterwards lets the scrolling run on until the last row is on screen.
    driver.fling(list->table, {0, -2000});
    driver.advance(1);
    EXPECT_TRUE(driver.find("Frame 30"));
}

} // namespace

namespace {

TEST(UiDriverGestureTest, TapsAndPressesReachRecognisersAndRecognisedTapsDoNotSelectRows) {
    testing::UiDriver driver;
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    // The rows carry no recogniser at first, so a tap on one is a plain selection. The table ends
    // at y 300 and the banner starts at 400, so no touch meant for one can land on the other.
    struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
        int numberOfRows(ui::TableView&, int) override { return 3; }
        std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& p) override {
            auto cell = ui::TableViewCell::create();
            cell->textLabel()->setText("row " + std::to_string(p.row));
            return cell;
        }
        void didSelectRow(ui::TableView&, const ui::IndexPath& p) override { selected.push_back(p.row); }
        std::vector<int> selected;
    };
    auto rows = std::make_shared<Rows>();
    auto table = ui::TableView::create({0, 0, 375, 300});
    table->setDelegate(rows);
    table->setDataSource(rows);
    window->addSubview(table);

    int taps = 0;
    int presses = 0;
    auto banner = ui::Label::create({0, 400, 375, 100});
    banner->setText("banner");
    banner->setUserInteractionEnabled(true);
    banner->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++taps; }));
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([&](ui::GestureRecognizer& r) {
        // Counting only the Began state makes one press count once, even if the handler is called
        // again as the press goes on or ends.
        if (r.state() == ui::GestureRecognizerState::Began) ++presses;
    });
    banner->addGestureRecognizer(press);
    window->addSubview(banner);

    EXPECT_TRUE(driver.tap("banner"));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(driver.longPress(driver.find("banner")));
    EXPECT_EQ(presses, 1);

    EXPECT_TRUE(driver.tap("row 1"));
    EXPECT_EQ(rows->selected, (std::vector<int>{1}));
    // This shares its counter with the banner's recogniser. The total of 2 below is one tap on the
    // banner and one on this cell, which also shows that the long press was not taken for a tap.
    auto cellTap = std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++taps; });
    // The recogniser goes on the cell the table is showing for section 0, row 2. Row 1 has none,
    // so the two taps differ only in that.
    table->cellForRow({0, 2})->addGestureRecognizer(cellTap);
    EXPECT_TRUE(driver.tap("row 2"));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(rows->selected, (std::vector<int>{1})) << "the recogniser took the touch";
}

TEST(UiDriverGestureTest, PullingATableControllerDownStartsItsRefresh) {
    testing::UiDriver driver;
    struct Orders : ui::TableViewController {
        int numberOfRows(ui::TableView&, int) override { return 5; }
        std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override {
            return ui::TableViewCell::create();
        }
    };
    auto orders = std::make_shared<Orders>();
    auto refresh = ui::RefreshControl::create();
    int refreshes = 0;
    refresh->addAction(ui::ControlEvent::ValueChanged, [&](ui::Control&) { ++refreshes; });
    orders->setRefreshControl(refresh);
    auto window = ui::Window::create();
    window->setRootViewController(ui::NavigationController::create(orders));
    window->makeKeyAndVisible();
    // No data source was set here, so five rows show that the table controller serves its own
    // table through the overrides above.
    EXPECT_EQ(orders->tableView()->numberOfRows(0), 5);

    // The distance to trigger a refresh lies between the two pulls: 50 points fall short and 120
    // are enough. The third pull is as long as the second but comes before endRefreshing, so it
    // must not fire the action again.
    driver.drag(orders->tableView(), {0, 50});
    EXPECT_EQ(refreshes, 0) << "not pulled far enough";
    driver.drag(orders->tableView(), {0, 120});
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    driver.drag(orders->tableView(), {0, 120});
    EXPECT_EQ(refreshes, 1) << "already refreshing";
    refresh->endRefreshing();

    orders->tableView()->selectRow({0, 1}, false);
    // Called directly, as if the screen were coming back, to show that the controller itself
    // clears a selection left in its table.
    orders->viewWillAppear(false);
    EXPECT_TRUE(orders->tableView()->indexPathsForSelectedRows().empty());
}

TEST(UiDriverGestureTest, KeyboardFollowsTextInputsOfALaunchedAppWithoutTheDriver) {
    testing::UiDriver driver;
    driver.launch([] { return std::make_shared<SampleApp>(); });
    int shows = 0;
    // The observer is added after the launch, so the count holds only what the field below causes.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        ui::Keyboard::kWillShowNotification, nullptr, [&](const base::Notification&) { ++shows; });
    auto field = ui::TextField::create({0, 100, 200, 30});
    driver.keyWindow()->addSubview(field);
    // The field is focused by a direct call and not by a driver's tap, so the keyboard has to
    // follow the focus change itself.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
}

} // namespace
