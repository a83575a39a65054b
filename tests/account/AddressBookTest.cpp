#include <memory>

#include "MineTestApp.h"
#include "app/account/KVRAddressTableViewCell.h"
#include "app/account/KVRDefaultOptometryStore.h"
#include "app/account/ManageAddressViewController.h"
#include "app/api/records/KVROptometry.h"
#include "app/account/TTAdressTool.h"
#include "app/api/records/KVRAddress.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMetrics.h"

namespace {

base::Json addressEntry(std::int64_t id, const std::string& name) {
    return {{"address_id", id},      {"real_name", name},  {"mobile", "13812345678"}, {"zip_code", "200031"},
            {"province", 310000},    {"city", 310100},     {"district", 310104},      {"address_detail", "衡山路 88 号"}};
}

class AddressBookTest : public MineScreenTest {
protected:
    void SetUp() override {
        MineScreenTest::SetUp();
        TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
        TTCacheUtil::removeObjectForName(TTAdressTool::kAddressListCacheFileName);
        signIn(42, "林晓", "13812345678");
    }

    std::shared_ptr<ManageAddressViewController> openList(int action) {
        auto list = std::make_shared<ManageAddressViewController>();
        list->action = action;
        push(list);
        return list;
    }
};

TEST_F(AddressBookTest, RowCountIsSignedTwoNMinusOne) {
    EXPECT_EQ(ManageAddressViewController::rowCountForAddressCount(0), 0);
    EXPECT_EQ(ManageAddressViewController::rowCountForAddressCount(1), 1);
    EXPECT_EQ(ManageAddressViewController::rowCountForAddressCount(3), 5);
    EXPECT_EQ(ManageAddressViewController::rowCountForAddressCount(-1), 0);
}

TEST_F(AddressBookTest, CachedRowsFirstThenTheServerListWithBadEntriesSkipped) {
    auto cached = KVRAddress::addressWithDict(addressEntry(5, "旧地址"));
    TTCacheUtil::writeObjects(std::vector<std::shared_ptr<KVRAddress>>{cached},
                              TTAdressTool::kAddressListCacheFileName);
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲"), "not an address",
                                                          addressEntry(0, "无编号"), addressEntry(802, "乙")}));
    auto list = std::make_shared<ManageAddressViewController>();
    list->action = ManageAddressViewController::kActionManage;
    list->view();
    ASSERT_EQ(list->addressArray.size(), 1u);
    EXPECT_EQ(list->addressArray[0]->addressID, 5);
    push(list);
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 2; }));
    auto request = server().lastRequest("address/list");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("last_id"), "0");
    EXPECT_EQ(request->field("page_size"), "1000");
    EXPECT_EQ(list->addressArray[1]->addressID, 802);
    EXPECT_EQ(list->addressTableView->numberOfRows(0), 3);
    // Nothing was the default: the first address became it, on disk too.
    EXPECT_EQ(list->defaultAddressID, 801);
    auto stored = TTCacheUtil::objectFromFile<KVRAddress>(TTAdressTool::kDefaultAddressFileName);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->addressID, 801);
    EXPECT_TRUE(TTCacheUtil::objectsFromFile<KVRAddress>(TTAdressTool::kAddressListCacheFileName));
}

// A row shows the name (never wider than six characters of its font), the whole mobile text, the region names and
// the street run together, the default mark only on the default, and a delete button only while managing.
TEST_F(AddressBookTest, RowsShowTheAddressTheDefaultMarkAndDeleteOnlyWhileManaging) {
    // Region ids the region tree does not hold, so the rows show the names the reply gives.
    const auto unlisted = [](base::Json entry) {
        entry["province"] = 0;
        entry["city"] = 0;
        entry["district"] = 0;
        return entry;
    };
    base::Json longName = unlisted(addressEntry(801, "欧阳林晓月明星"));
    longName["mobile"] = "13812345678 转 8021 分机";
    longName["province_name"] = "上海市";
    longName["city_name"] = "上海市";
    longName["district_name"] = "徐汇区";
    base::Json shortName = unlisted(addressEntry(802, "林晓"));
    shortName["province_name"] = "浙江省";
    shortName["district_name"] = "西湖区";
    server().replyJson("address/list", base::Json::array({longName, shortName}));
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(shortName));
    for (int action : {ManageAddressViewController::kActionManage, ManageAddressViewController::kActionPick}) {
        SCOPED_TRACE(action);
        auto list = openList(action);
        ASSERT_TRUE(until([&] { return list->addressArray.size() == 2; }));
        driver.runUntilIdle();
        const auto row = [&](int index) {
            return std::dynamic_pointer_cast<KVRAddressTableViewCell>(
                list->addressTableView->cellForRow(ui::IndexPath::forRow(index * 2, 0)));
        };
        auto first = row(0);
        auto second = row(1);
        ASSERT_TRUE(first && second);
        const auto font = first->userNameLabel->font();
        const double cap = ui::TextMetrics::width("我不知道你了", font);
        EXPECT_EQ(first->userNameLabel->text(), "欧阳林晓月明星");
        EXPECT_DOUBLE_EQ(first->userNameLabel->frame().width(), cap) << "seven characters, cut to the width of six";
        EXPECT_DOUBLE_EQ(second->userNameLabel->frame().width(), ui::TextMetrics::width("林晓", font));
        EXPECT_EQ(first->userMobileLabel->text(), "13812345678 转 8021 分机");
        EXPECT_DOUBLE_EQ(first->userMobileLabel->frame().width(),
                         ui::TextMetrics::width("13812345678 转 8021 分机", first->userMobileLabel->font()))
            << "the mobile text is never cut";
        EXPECT_GT(first->userMobileLabel->frame().width(), cap);
        EXPECT_EQ(first->userDetailAddressLabel->text(), "上海市上海市徐汇区衡山路 88 号");
        EXPECT_EQ(second->userDetailAddressLabel->text(), "浙江省西湖区衡山路 88 号") << "a missing city adds nothing";
        // The second address is the default.
        EXPECT_TRUE(first->defaultAddressLabel->isHidden());
        EXPECT_EQ(first->defaultFlagImageName, "mall_try_unselected");
        EXPECT_FALSE(second->defaultAddressLabel->isHidden());
        EXPECT_EQ(second->defaultFlagImageName, "mall_try_selected");
        // Delete takes 58 points while managing and no room while picking.
        const bool managing = action == ManageAddressViewController::kActionManage;
        EXPECT_DOUBLE_EQ(first->deleteButton->frame().width(), managing ? 58 : 0);
        EXPECT_EQ(first->deleteButton->isHidden(), !managing);
        EXPECT_DOUBLE_EQ(first->editButton->frame().maxX(), first->bounds().width() - 10 - (managing ? 58 : 0));
        EXPECT_EQ(first->contentView()->backgroundColor(), ui::Color::white());
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(AddressBookTest, DefaultNoLongerListedGivesWayToTheFirstOrToNone) {
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(999, "已删")));
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲")}));
    auto list = openList(ManageAddressViewController::kActionManage);
    ASSERT_TRUE(until([&] { return list->defaultAddressID == 801; }));
    EXPECT_EQ(TTAdressTool::sharedAdressTool().defaultAddress()->addressID, 801);

    server().replyJson("address/list", base::Json::array());
    list->loadAddress();
    ASSERT_TRUE(until([&] { return list->addressArray.empty(); }));
    EXPECT_EQ(list->defaultAddressID, 0);
    EXPECT_FALSE(TTAdressTool::sharedAdressTool().defaultAddress());
    EXPECT_FALSE(list->addressNonView->isHidden());
}

TEST_F(AddressBookTest, DeleteAsksThenDeletesByIdAndMovesTheDefault) {
    server().replyJson("address/list",
                       base::Json::array({addressEntry(801, "甲"), addressEntry(802, "乙"), addressEntry(803, "丙")}));
    server().replyJson("address/delete", nullptr, 1, "删除成功");
    auto list = openList(ManageAddressViewController::kActionManage);
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 3; }));
    ASSERT_EQ(list->defaultAddressID, 801);

    list->confirmDeleteAddress(801);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tapAlertButton("取消"));
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo("address/delete"), 0u);

    list->confirmDeleteAddress(801);
    driver.runUntilIdle();
    // The list moved under the alert: the id still names the address.
    std::swap(list->addressArray[0], list->addressArray[2]);
    ASSERT_TRUE(driver.tapAlertButton("确定"));
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 2; }));
    EXPECT_EQ(server().lastRequest("address/delete")->field("address_id"), "801");
    for (const auto& address : list->addressArray) EXPECT_NE(address->addressID, 801);
    EXPECT_EQ(list->defaultAddressID, list->addressArray.front()->addressID);
    EXPECT_EQ(TTAdressTool::sharedAdressTool().defaultAddress()->addressID, list->defaultAddressID);
}

TEST_F(AddressBookTest, SetDefaultIsLocalAndMalformedListsKeepTheRows) {
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲"), addressEntry(802, "乙")}));
    auto list = openList(ManageAddressViewController::kActionManage);
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 2 && driver.progressHuds().empty(); }));
    const auto before = server().requestCount();
    auto second = std::dynamic_pointer_cast<KVRAddressTableViewCell>(
        list->addressTableView->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(second);
    second->manageAddressAction(KVRAddressTableViewCell::kCommandDefault);
    EXPECT_EQ(list->defaultAddressID, 802);
    EXPECT_EQ(TTCacheUtil::objectFromFile<KVRAddress>(TTAdressTool::kDefaultAddressFileName)->addressID, 802);
    EXPECT_EQ(server().requestCount(), before);

    // Replies that are no list of addresses change nothing.
    const base::Json bad[] = {base::Json::object(), nullptr, "text", 12};
    for (const auto& data : bad) {
        server().replyJson("address/list", data);
        const auto asked = requestsTo("address/list");
        list->loadAddress();
        ASSERT_TRUE(until([&] { return requestsTo("address/list") > asked; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(list->addressArray.size(), 2u) << data.dump();
        EXPECT_EQ(list->defaultAddressID, 802);
    }
    server().replyJson("address/list", nullptr, 1003, "请先登录");
    list->loadAddress();
    ASSERT_TRUE(until([&] { return driver.isShowing("请先登录"); }));
    EXPECT_EQ(list->addressArray.size(), 2u);
}

TEST_F(AddressBookTest, PickModeHandsBackTheAddressAboveASpacerAndBackCallsNothing) {
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲"), addressEntry(802, "乙")}));
    int calls = 0;
    std::int64_t picked = 0;
    TTAdressTool::sharedAdressTool().goSelectAddressActionWithViewController(
        app->root, [&](std::shared_ptr<KVRAddress> address) {
            ++calls;
            picked = address->addressID;
        });
    driver.runUntilIdle();
    auto list = std::dynamic_pointer_cast<ManageAddressViewController>(app->navigation->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 2; }));
    ASSERT_TRUE(driver.tapRow(list->addressTableView, ui::IndexPath::forRow(1, 0)));
    driver.runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picked, 801);
    EXPECT_EQ(driver.navigationStack().size(), 1u);

    TTAdressTool::sharedAdressTool().goSelectAddressActionWithViewController(
        app->root, [&](std::shared_ptr<KVRAddress>) { ++calls; });
    driver.runUntilIdle();
    ASSERT_EQ(driver.navigationStack().size(), 2u);
    // The loading overlay covers the window until the list arrives.
    ASSERT_TRUE(until([&] { return requestsTo("address/list") == 2 && driver.progressHuds().empty(); }));
    ASSERT_TRUE(driver.tapById("navi_back"));
    driver.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(AddressBookTest, AddressFilesAreOneUsersDataAndGoWithTheUser) {
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲")}));
    auto list = openList(ManageAddressViewController::kActionManage);
    ASSERT_TRUE(until([&] { return list->defaultAddressID == 801; }));
    ASSERT_TRUE(TTCacheUtil::objectFromFile<KVRAddress>(TTAdressTool::kDefaultAddressFileName));
    ASSERT_TRUE(TTCacheUtil::objectsFromFile<KVRAddress>(TTAdressTool::kAddressListCacheFileName));

    ASSERT_TRUE(KVRDefaultOptometryStore::storeDefaultOptometry(
        KVROptometry::optometryWithDictionary(base::Json{{"optometry_id", 3}})));
    ASSERT_TRUE(KVRDefaultOptometryStore::defaultOptometry());

    signIn(43, "另一位", "13900000000");
    EXPECT_FALSE(KVRDefaultOptometryStore::defaultOptometry());
    EXPECT_FALSE(TTCacheUtil::objectFromFile<KVRAddress>(TTAdressTool::kDefaultAddressFileName));
    EXPECT_FALSE(TTCacheUtil::objectsFromFile<KVRAddress>(TTAdressTool::kAddressListCacheFileName));
    EXPECT_FALSE(TTAdressTool::sharedAdressTool().defaultAddress());
}

TEST_F(AddressBookTest, AListAnsweredAfterAnotherUserSignedInIsDropped) {
    server().replyJson("address/list", base::Json::array({addressEntry(801, "甲")}));
    const auto list = server().holdReplies("address/list");
    auto screen = openList(ManageAddressViewController::kActionManage);
    ASSERT_TRUE(until([&] { return list->held() == 1; }));
    signIn(43, "另一位", "13900000000");
    list->open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(screen->addressArray.empty());
    EXPECT_FALSE(TTCacheUtil::objectsFromFile<KVRAddress>(TTAdressTool::kAddressListCacheFileName));
    EXPECT_FALSE(TTAdressTool::sharedAdressTool().defaultAddress());
}

TEST_F(AddressBookTest, LoadDefaultAddressTakesTheFirstValidEntryAndNothingWhenOneIsStored) {
    server().replyJson("address/list", base::Json::array({42, addressEntry(0, "无编号"), addressEntry(802, "乙")}));
    server().replyJson("optometry/list_new", base::Json::array());
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    ASSERT_TRUE(until([&] { return TTAdressTool::sharedAdressTool().defaultAddress() != nullptr; }));
    EXPECT_EQ(TTAdressTool::sharedAdressTool().defaultAddress()->addressID, 802);
    const auto before = server().requestCount();
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    driver.runUntilIdle();
    EXPECT_EQ(server().requestCount(), before);
}

} // namespace
