// A flash-sale product bought as a shopper meets it: the kelvora program runs tests/e2e/flash-sale-order.kvs
// headless, in a fresh home, against the demo shop on loopback, and must end on the script's last screen. The
// script reads the sale price on the product page, in the cart, at the checkout and on the pay screen and the paid
// order; the test then checks what the shop was asked and charged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "tools/shop-server/DemoFlashSale.h"
#include "tools/shop-server/DemoStore.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;

class FlashSaleRoadTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        home = fs::temp_directory_path() / ("kelvora-e2e-" + std::to_string(::getpid()) + "-flash-sale");
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override {
        fs::remove_all(home);
        DemoShopFixture::TearDown();
    }
    static fs::path outputRoot() {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out && *out ? fs::path(out) : fs::path(KELVORA_E2E_OUTPUT);
    }
    // Runs tests/e2e/<name>.kvs in this test's home; its screenshots and logs go to the output folder <name>/.
    demoshop::ProgramRun runScript(const std::string& name) {
        const fs::path output = outputRoot() / name;
        fs::remove_all(output);
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = home;
        options.apiBaseUrl = server->baseUrl();
        options.workFolder = output;
        options.logFolder = output;
        options.arguments = {"--script", (fs::path(KELVORA_SOURCE_DIR) / "tests" / "e2e" / (name + ".kvs")).string()};
        return demoshop::runKelvoraProgram(options);
    }

    fs::path home;
};

// 去抢购 on the flash-sale list's ¥69.0 item: its page, its cart line, the checkout and the paid order all at ¥69.0.
TEST_F(FlashSaleRoadTest, AFlashSaleProductIsSoldAtItsSalePriceFromThePageToThePaidOrder) {
    const auto run = runScript("flash-sale-order");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    demoshop::expectScreenshots(outputRoot() / "flash-sale-order",
                                {"flash-sales", "product", "cart", "checkout", "pay", "order-detail"});

    // The page asked for the product of the tapped row and put it into the cart in its sale.
    const auto detail = server->lastRequest("product/detail_new");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->field("product_id"), "10005");
    const auto added = server->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("product_id"), "10005");
    EXPECT_EQ(added->field("activity_id"), std::to_string(DemoFlashSale::kActivityId));
    // The order was paid at the sale price with its lens: 69 and the 1.56 lens's 60.
    const auto pay = server->lastRequest("api/payment/pay");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->field("total_price"), "129.00");
    EXPECT_EQ(store.orderState(pay->field("order_no").value_or("")), DemoStore::kAwaitingShipment);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

} // namespace
