// Every posting screen of the product pages and prescriptions takes its success path for a code-1 reply, whatever
// its data holds: null, or no data at all.

#include "tests/product/ProductPageTestSupport.h"

#include <functional>

#include "app/api/records/KVROptometry.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/KVROptometryAlertView.h"
#include "app/product/OptometryCell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

base::Json prescription(std::int64_t id, const std::string& name) {
    return {{"optometry_id", id},   {"name", name},      {"left_sphere", -1.25}, {"right_sphere", -0.5},
            {"left_cylinder", 0},   {"right_cylinder", 0}, {"left_axis", 0},     {"right_axis", 0},
            {"pupil_distance", 62}};
}

class DoneProductPostsTest : public ProductPageTest {
protected:
    void SetUp() override {
        ProductPageTest::SetUp();
        setProduct("2048", productPageGlasses("2048", "眼镜布"));
        driver.server()->replyJson(OptometryListViewController::kListPath,
                                   base::Json::array({prescription(1, "A"), prescription(2, "B")}));
    }
    bool failureShown() const {
        for (const auto& text : messages()) {
            if (text == KVRProductDetailViewController::kLoadFailureText || text == "网络异常，请检查网络后重试" ||
                text == "保存失败" || text == "添加验光单失败") {
                return true;
            }
        }
        for (const auto& text : driver.transientTexts()) {
            if (text == "保存失败" || text == "添加验光单失败" || text == "加载失败，请稍后重试") return true;
        }
        return false;
    }
    // Adds the shown product to the cart; true when the picture flies into the cart.
    bool addToCart(const std::shared_ptr<KVRProductDetailViewController>& page) {
        page->addCartPress();
        settle();
        const bool flying = page->cartAddImg()->animationForKey(KVRProductDetailViewController::kCartFlyKey) != nullptr;
        driver.advance(2);
        return flying && !failureShown();
    }
    // The prescription-distance wheel's 13th row (the form cannot be saved without a distance).
    template <class Form>
    void pickDistance(Form& form) {
        form.showTableView(7);
        EXPECT_TRUE(driver.tapRow(form.categoryTableView(), {0, 12}));
    }
};

TEST_F(DoneProductPostsTest, ACodeOneReplyIsASuccessWhateverItsData) {
    struct Screen {
        const char* name;
        const char* path;
        // Drives the screen to its post and back; true when it took its success path.
        std::function<bool()> post;
    };
    const std::vector<Screen> screens = {
        {"glasses page", "version_three/cart_add", [&] { return addToCart(openPage("1001")); }},
        {"accessory page", "version_three/cart_add",
         [&] { return addToCart(openPage<KVRMerchandiseDetailViewController>("2048")); }},
        {"prescription editor", "optometry/add_new",
         [&] {
             // The prescription editor: a new record with its distance, named in the popup and saved.
             std::vector<KVROptometry> saved;
             auto editor = std::make_shared<AddOptometryListViewController>();
             editor->savedBlock = [&saved](const KVROptometry& record) { saved.push_back(record); };
             app->navigation->pushViewController(editor, false);
             driver.runUntilIdle();
             pickDistance(*editor);
             editor->clickSaveButton();
             editor->confirmAction();
             driver.runUntilIdle();
             auto popup = driver.findFirstOfType<KVROptometryAlertView>();
             EXPECT_TRUE(popup);
             if (!popup) return false;
             EXPECT_TRUE(driver.typeText(editor->nickTextField(), "Alice"));
             EXPECT_TRUE(driver.tap(popup->rightButton()));
             EXPECT_TRUE(driver.runUntil([&] { return !driver.server()->requestsTo("optometry/add_new").empty(); }));
             EXPECT_TRUE(driver.runUntilRepliesHandled());
             driver.runUntilIdle();
             const bool told = driver.showsTransientText("保存成功") && !failureShown();
             // The list hears of the record, and the editor closes a moment later.
             driver.advance(AddOptometryListViewController::kPopDelay + 0.5);
             return told && saved.size() == 1 && saved[0].name == "Alice" &&
                    app->navigation->topViewController() != editor;
         }},
        {"lens chooser", "optometry/add_new",
         [&] {
             // The lens chooser's own prescription form, signed in: saved, then the list is asked again (its
             // spinner takes the place of the "添加验光单成功" text).
             signIn();
             auto chooser = std::make_shared<GlassSelectedViewController>();
             chooser->productId = "1001";
             app->navigation->pushViewController(chooser, false);
             settle();
             chooser->addOptometryButtonClicked();
             pickDistance(*chooser);
             const auto asked = driver.server()->requestsTo(OptometryListViewController::kListPath).size();
             chooser->sureOptometryButtonClicked();
             EXPECT_TRUE(driver.runUntil([&] { return !driver.server()->requestsTo("optometry/add_new").empty(); }));
             settle();
             // The saved prescription is asked for with the list, whose cards come back.
             return !failureShown() && chooser->isCardMode() &&
                    driver.server()->requestsTo(OptometryListViewController::kListPath).size() > asked;
         }},
        {"prescription list", OptometryListViewController::kDeletePath,
         [&] {
             // The prescription list: the first card deleted after the confirmation.
             auto list = std::make_shared<OptometryListViewController>();
             app->navigation->pushViewController(list, false);
             EXPECT_TRUE(driver.runUntil([&] { return list->optometryList().size() == 2; }));
             driver.runUntilIdle();
             auto card = std::dynamic_pointer_cast<OptometryCell>(list->tableView()->cellForRow({0, 0}));
             EXPECT_TRUE(card);
             if (!card) return false;
             card->deleteAction();
             driver.runUntilIdle();
             EXPECT_TRUE(driver.tapAlertButton("确定"));
             EXPECT_TRUE(driver.runUntil([&] { return !driver.server()->requestsTo("optometry/delete").empty(); }));
             EXPECT_TRUE(driver.runUntilRepliesHandled());
             driver.runUntilIdle();
             return driver.showsTransientText("删除成功") && list->optometryList().size() == 1 &&
                    list->optometryList()[0]->optometryId == 2;
         }},
    };
    const std::pair<const char*, base::Json> replies[] = {
        {"null data", {{"code", 1}, {"message", ""}, {"data", nullptr}}},
        {"no data", {{"code", 1}, {"message", ""}}},
    };
    for (const auto& screen : screens) {
        for (const auto& [label, reply] : replies) {
            SCOPED_TRACE(std::string(screen.name) + ", " + screen.path + ", " + label);
            driver.server()->clearRequests();
            driver.server()->replyEnvelope(screen.path, reply);
            EXPECT_TRUE(screen.post());
            EXPECT_EQ(driver.server()->requestsTo(screen.path).size(), 1u);
            EXPECT_FALSE(failureShown());
            app->navigation->popToRootViewController(false);
            driver.advance(3);
            settle();
        }
    }
}

} // namespace
