// The function market and the flash sales worked by a script against the demo shop, drawn by the renderer.

#include <gtest/gtest.h>

#include "app/home/KVRHomeViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "platform/ui/NavigationController.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class FunctionMarketScriptTest : public demoshop::DemoShopScriptTest {};

TEST_F(FunctionMarketScriptTest, FunctionPagesFlashSalesAndTheFunctionList) {
    auto app = demoshop::StackScriptApp::withStoryboardRoot(KVRHomeViewController::kStoryboardName,
                                                            KVRHomeViewController::kIdentifier);
    driver.launch([app] { return app; });
    runScriptFile("tests/home/scripts/function-market-and-flash-sales.kvs");
    EXPECT_TRUE(std::dynamic_pointer_cast<PDHMoreViewController>(app->navigation->topViewController()));
}

} // namespace
