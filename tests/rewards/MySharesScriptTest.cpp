// My shares walked by a script against the demo shop, drawn by the renderer (into KELVORA_RENDER_OUT when set). No
// screen of the app opens the list (the user centre's design has no row for it), so the test pushes its scene of the
// storyboard "Mine" for the signed-in demo member, as a transition of that storyboard would.

#include "app/rewards/MySharedViewController.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class MySharesScriptTest : public demoshop::DemoShopScriptTest {};

TEST_F(MySharesScriptTest, TheMembersSharesUnfoldTheirVotesAndOpenTheirProducts) {
    auto app = std::make_shared<demoshop::StackScriptApp>(std::make_shared<ui::ViewController>());
    driver.launch([app] { return app; });
    app->setUser(signedInMember());
    auto shares = ui::Storyboard::named("Mine")->instantiate(MySharedViewController::kIdentifier);
    ASSERT_TRUE(std::dynamic_pointer_cast<MySharedViewController>(shares));
    app->navigation->pushViewController(shares, false);

    runScriptFile("tests/rewards/scripts/my-shares.kvs");
    const auto pages = server->requestsTo("share/list");
    ASSERT_EQ(pages.size(), 1u) << "one page holds the demo member's shares";
    EXPECT_EQ(pages[0].field("last_id"), "0");
    EXPECT_EQ(pages[0].field("page_size"), "20");
    EXPECT_EQ(pages[0].field("access_token"), DemoSignIn::kMemberToken);
}

} // namespace
