/*
 * Drives the prescription list screen against a scripted shop server and checks what it shows,
 * what it sends and what it leaves on disk. A test scripts the list reply first, then opens the
 * screen or calls loadData, waits until the answer is handled, and only then reads cards, toasts
 * and stored files. Two pieces of state outlive a load: the cached list and the default
 * prescription, whose id decides which card carries the marker. Many checks therefore compare the
 * screen's records, the marker and the stored id after the same step, since loading, drawing and
 * deleting can each change the default.
 */
#include <filesystem>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/api/records/KVROptometry.h"
#include "app/kit/TTCacheUtil.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/OptometryCell.h"
#include "app/product/OptometryListViewController.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Coder.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// Adds list helpers to the shared screen fixture. Cards and records are addressed by record index
// here, while the table counts rows, with a gap row between two cards.
class PrescriptionListTest : public PrescriptionScreenTest {
protected:
    // Replaces the scripted reply for later loads; a list already on screen keeps its records
    // until loadData runs again.
    void serveList(const base::Json& entries) { server().replyJson("optometry/list_new", entries); }

    // Pushes the list (as the user centre does, through the storyboard) and waits for its reply.
    std::shared_ptr<OptometryListViewController> openList(bool selectMode = false) {
        auto list = std::dynamic_pointer_cast<OptometryListViewController>(
            ui::Storyboard::named(OptometryListViewController::kStoryboardName)
                ->instantiate(OptometryListViewController::kIdentifier));
        // EXPECT with an explicit return, because ASSERT macros need a function returning void.
        // Callers get null and must check it before use.
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        // Select mode is set up before the push, so the cards are already drawn without their
        // delete buttons on the first load.
        if (selectMode) {
            list->setHideDeleteButton(true);
            list->selectOptometryBlock([this](std::shared_ptr<KVROptometry> chosen) { selected = std::move(chosen); });
        }
        // Counted before the push, so that a request made earlier in the same test cannot end the
        // wait below.
        const auto asked = server().requestsTo(OptometryListViewController::kListPath).size();
        app->navigation()->pushViewController(list, false);
        // The list asks as it appears; wait for that request, then for its answer.
        EXPECT_TRUE(driver.runUntil(
            [&] { return server().requestsTo(OptometryListViewController::kListPath).size() > asked; }));
        settle(list);
        return list;
    }
    // Waits for the loading HUD to go, then for the remaining UI work. It does not check that a
    // request was made, which is why openList waits for the request first.
    void settle(const std::shared_ptr<OptometryListViewController>& list) {
        EXPECT_TRUE(driver.runUntil([&] { return list->HUD() == nullptr; }));
        driver.runUntilIdle();
    }
    // Cards sit on even rows: index 0 is row 0, index 1 is row 2, index 2 is row 4. The result is
    // null when the row holds another kind of cell, such as the empty cell.
    std::shared_ptr<OptometryCell> card(const std::shared_ptr<OptometryListViewController>& list, int index) {
        return std::dynamic_pointer_cast<OptometryCell>(list->tableView()->cellForRow({0, 2 * index}));
    }
    // Reads the store afresh on each call, so it reports what was really saved and not what the
    // screen holds. No stored default gives nullopt.
    static std::optional<std::int64_t> storedDefaultId() {
        auto stored = KVRDefaultOptometryStore::defaultOptometry();
        return stored ? std::optional<std::int64_t>(stored->optometryId) : std::nullopt;
    }
    // Goes through the card's own delete action and confirms the alert. A failed ASSERT in here
    // ends only this helper; the calling test goes on.
    void deleteCard(const std::shared_ptr<OptometryListViewController>& list, int index) {
        auto cell = card(list, index);
        ASSERT_TRUE(cell);
        cell->deleteAction();
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tapAlertButton("确定"));
        driver.runUntilIdle();
        settle(list);
    }

    // Filled by the select block and null until a card is chosen, so a null check also proves that
    // a tap chose nothing.
    std::shared_ptr<KVROptometry> selected;
};

TEST_F(PrescriptionListTest, EmptyListShowsOnlyTheEmptyCellAndKeepsBothFiles) {
    serveList(base::Json::array());
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "验光单管理");
    EXPECT_TRUE(list->optometryList().empty());
    EXPECT_EQ(list->tableView()->numberOfRows(0), 1);
    auto empty = list->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->accessibilityIdentifier(), OptometryListViewController::kEmptyCellIdentifier);
    EXPECT_FALSE(empty->isUserInteractionEnabled());
    EXPECT_FALSE(list->tableView()->isScrollEnabled());
    EXPECT_TRUE(std::filesystem::exists(TTCacheUtil::documentDirectory() / OptometryListViewController::kListCacheFileName));
    EXPECT_FALSE(storedDefaultId());

    // Adding one and coming back brings the card and scrolling back.
    serveList(base::Json::array({prescriptionEntry(7, "A")}));
    // Called directly in place of returning to the screen; the same controller must move from the
    // empty cell back to cards.
    list->loadData();
    settle(list);
    ASSERT_TRUE(card(list, 0));
    EXPECT_TRUE(list->tableView()->isScrollEnabled());
    EXPECT_EQ(storedDefaultId(), 7);
    EXPECT_TRUE(std::filesystem::exists(KVRDefaultOptometryStore::getTheDefaultOptometryPath()));
}

// The default prescription is a record from a reply: read within a reply's bound, a larger file (none the app
// wrote) set aside unread beside it, and a record that would not be read back not stored.
TEST_F(PrescriptionListTest, TheDefaultPrescriptionIsReadWithinAReplysBound) {
    const auto path = KVRDefaultOptometryStore::getTheDefaultOptometryPath();
    auto large = std::make_shared<KVROptometry>();
    large->optometryId = 3;
    // The name alone is as long as the bound, so the archive, which also holds the other fields,
    // goes over it.
    large->name = std::string(net::HttpClient::kMaxJsonReplyBytes, 'x');
    // Written straight to the path, because storeDefaultOptometry refuses a record of this size,
    // as checked further down.
    ASSERT_TRUE(base::AtomicFile::write(path, base::Coder::archivedData(*large)));
    // This read is what moves the file away, so it has to come before the two checks on the
    // directory.
    EXPECT_FALSE(KVRDefaultOptometryStore::defaultOptometry());
    EXPECT_FALSE(std::filesystem::exists(path));
    std::size_t setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        // The comparison adds 1 for each matching name. Matching by prefix leaves the rest of the
        // set-aside name open.
        setAside += entry.path().filename().string().starts_with(path.filename().string() + ".unreadable-");
    }
    EXPECT_EQ(setAside, 1u);

    auto small = std::make_shared<KVROptometry>();
    small->optometryId = 4;
    ASSERT_TRUE(KVRDefaultOptometryStore::storeDefaultOptometry(small));
    // The refused store must also leave the earlier file alone: record 4 is still read back
    // afterwards.
    EXPECT_FALSE(KVRDefaultOptometryStore::storeDefaultOptometry(large));
    ASSERT_TRUE(KVRDefaultOptometryStore::defaultOptometry());
    EXPECT_EQ(KVRDefaultOptometryStore::defaultOptometry()->optometryId, 4);
}

TEST_F(PrescriptionListTest, CardsShowTheValuesAndTheDefaultFollowsTheStoredId) {
    auto stale = std::make_shared<KVROptometry>();
    stale->optometryId = 99; // no longer on the server
    // Stored before the list opens, so the first load meets a default whose id matches no entry.
    KVRDefaultOptometryStore::storeDefaultOptometry(stale);
    serveList(base::Json::array({prescriptionEntry(11, "验光单1", -0.29), prescriptionEntry(12, "B", 0, 64, "http://img/p.jpg"),
                                 "not an object", 5, prescriptionEntry(13, "C")}));
    auto list = openList();
    ASSERT_EQ(list->optometryList().size(), 3u) << "entries that are not objects are skipped";
    // Three cards and the two gaps between them: 3 + 2 = 5 rows, with no gap after the last card.
    EXPECT_EQ(list->tableView()->numberOfRows(0), 5);
    EXPECT_EQ(storedDefaultId(), 11) << "a stored default missing from the list gives way to the first record";

    auto first = card(list, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->defaultLabel()->isHidden());
    EXPECT_EQ(first->nameLabel()->text(), "验光单1");
    EXPECT_EQ(first->leftDegreeLabel()->text(), "-0.29");
    // The value guards the rounding: in double arithmetic 0.29 * 100 comes out just below 29, so
    // cutting off the fraction would show 28.
    EXPECT_EQ(first->leftDegreeDetailLabel()->text(), "(近视29度)");
    EXPECT_EQ(first->rightAstigmatismDetailLabel()->text(), "(近视散光75度)");
    EXPECT_EQ(first->leftAstigmatismDetailLabel()->text(), "无散光");
    EXPECT_EQ(first->rightAxialLabel()->text(), "180");
    EXPECT_EQ(first->pdLabel()->text(), "62MM");
    // On a card, optometryList() is the view of the photo area, unlike the controller's method of
    // the same name, which returns the records.
    EXPECT_TRUE(first->optometryList()->isHidden());
    auto second = card(list, 1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->defaultLabel()->isHidden());
    EXPECT_FALSE(second->optometryList()->isHidden()) << "a photo record shows its photo area";
    EXPECT_EQ(second->leftDegreeDetailLabel()->text(), "平光");

    // Setting another default moves the marker.
    second->defaultChangeAction();
    EXPECT_EQ(storedDefaultId(), 12);
    // The cards are fetched again, because the table may show these rows with other cells after
    // the change.
    EXPECT_TRUE(card(list, 0)->defaultLabel()->isHidden());
    EXPECT_FALSE(card(list, 1)->defaultLabel()->isHidden());
    // Gap rows and rows out of range name no record.
    EXPECT_FALSE(list->recordAtRow(1));
    // With three records the last card is row 4, so row 6 would be index 3, one past the end. Row
    // -2 is even as well, so telling gaps by parity alone would let it through as index -1.
    EXPECT_FALSE(list->recordAtRow(6));
    EXPECT_FALSE(list->recordAtRow(-2));
}

TEST_F(PrescriptionListTest, OneRecordIsTheDefaultAtOnce) {
    serveList(base::Json::array({prescriptionEntry(21, "only")}));
    auto list = openList();
    ASSERT_EQ(list->optometryList().size(), 1u);
    EXPECT_EQ(storedDefaultId(), 21);
    EXPECT_FALSE(card(list, 0)->defaultLabel()->isHidden());
}

TEST_F(PrescriptionListTest, DeletingSendsTheIdAndRemovesByIdWithTheDefaultRules) {
    server().on("optometry/delete", [](const testing::RecordedRequest&) {
        return testing::ShopServer::envelope(nullptr);
    });
    serveList(base::Json::array({prescriptionEntry(1, "A"), prescriptionEntry(2, "B"), prescriptionEntry(3, "C")}));
    auto list = openList();
    ASSERT_EQ(list->optometryList().size(), 3u);
    // Nothing was stored before, so the first record became the default. The next step relies on
    // this, as it deletes exactly that record.
    ASSERT_EQ(storedDefaultId(), 1);

    // Three records: deleting the default leaves no marker until the next load.
    deleteCard(list, 0);
    auto sent = server().lastRequest("optometry/delete");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->field("optometry_id"), "1");
    ASSERT_EQ(list->optometryList().size(), 2u);
    EXPECT_EQ(list->optometryList()[0]->optometryId, 2);
    EXPECT_FALSE(storedDefaultId());
    EXPECT_TRUE(card(list, 0)->defaultLabel()->isHidden());
    EXPECT_TRUE(card(list, 1)->defaultLabel()->isHidden());
    EXPECT_TRUE(toastShown("删除成功"));

    // Two records: deleting a non-default one leaves one, which becomes the default as soon as it is drawn.
    deleteCard(list, 1);
    // After the first deletion the list holds 2 and 3, so index 1 now means id 3.
    EXPECT_EQ(server().lastRequest("optometry/delete")->field("optometry_id"), "3");
    ASSERT_EQ(list->optometryList().size(), 1u);
    // Fetching the card draws it, and drawing is what stores the sole record as default, so this
    // line stays ahead of the check on the stored id.
    ASSERT_TRUE(card(list, 0));
    EXPECT_EQ(storedDefaultId(), 2);
    EXPECT_FALSE(card(list, 0)->defaultLabel()->isHidden());

    // The last one: the empty cell, and the default cleared.
    deleteCard(list, 0);
    EXPECT_TRUE(list->optometryList().empty());
    EXPECT_EQ(list->tableView()->numberOfRows(0), 1);
    EXPECT_FALSE(storedDefaultId());
    // The deletion must reach the cache too: the file is still readable and holds an empty list,
    // not the record just removed.
    auto cached = TTCacheUtil::objectsFromFile<KVROptometry>(OptometryListViewController::kListCacheFileName);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->empty());
}

TEST_F(PrescriptionListTest, DeleteOfARecordGoneAfterAReloadRemovesNothingElse) {
    server().on("optometry/delete", [](const testing::RecordedRequest&) {
        return testing::ShopServer::envelope(nullptr);
    });
    serveList(base::Json::array({prescriptionEntry(1, "A"), prescriptionEntry(2, "B")}));
    auto list = openList();
    ASSERT_TRUE(card(list, 1));
    // Taken before the reload; the shared pointer keeps record B alive after the list has dropped
    // it.
    const auto staleRecord = card(list, 1)->optometry();
    // The list reloads (the record B is gone) while a card still shows B. The table may have given the card that
    // showed it to another row by then, so the stale card is one of its own.
    serveList(base::Json::array({prescriptionEntry(1, "A")}));
    list->loadData();
    // Waits for the shorter list itself, since the rest of the test means something only once B is
    // gone.
    ASSERT_TRUE(driver.runUntil([&] { return list->optometryList().size() == 1; }));
    settle(list);
    auto stale = OptometryCell::create();
    stale->setOptometry(staleRecord);
    list->deleteCell(*stale);
    ASSERT_TRUE(driver.runUntilRepliesHandled()); // a delete sent would be answered by now
    EXPECT_TRUE(server().requestsTo("optometry/delete").empty());
    EXPECT_EQ(list->optometryList().size(), 1u);
}

TEST_F(PrescriptionListTest, FailedAndMalformedRepliesKeepTheList) {
    serveList(base::Json::array({prescriptionEntry(1, "A")}));
    auto list = openList();
    ASSERT_EQ(list->optometryList().size(), 1u);
    // A failure says so: with the server's message when it sends one, else with the screen's own.
    struct Case {
        const char* label;
        base::Json whole;
        const char* toast;
    };
    const Case cases[] = {
        {"server failure", {{"code", 1002}, {"message", "服务繁忙"}}, "服务繁忙"},
        {"server failure without a message", {{"code", 1003}}, "加载失败，请稍后重试"},
        {"data not an array", {{"code", 1}, {"data", {{"a", 1}}}}, "加载失败，请稍后重试"},
        {"data null", {{"code", 1}, {"data", nullptr}}, "加载失败，请稍后重试"},
        {"no data", {{"code", 1}}, "加载失败，请稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server().replyEnvelope("optometry/list_new", c.whole);
        list->loadData();
        settle(list);
        EXPECT_EQ(list->optometryList().size(), 1u);
        EXPECT_EQ(storedDefaultId(), 1);
        // Compares the whole list of toasts, so a second message, or one left from the previous
        // case, fails as well.
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.toast});
        // Lets the toast disappear before the next case; several cases expect the same text and
        // could otherwise pass on an old one.
        driver.advance(2);
    }
    // An HTML page with status 502 carries no reply envelope, so the user gets the network message
    // instead of the screen's own load failure text.
    server().reply("optometry/list_new", testing::ShopServer::raw("<html>", "text/html", 502));
    list->loadData();
    settle(list);
    EXPECT_EQ(list->optometryList().size(), 1u);
    EXPECT_TRUE(toastShown("网络连接失败，请检查网络稍后重试"));
}

TEST_F(PrescriptionListTest, SelectModeHandsBackACopyAndPops) {
    serveList(base::Json::array({prescriptionEntry(1, "A"), prescriptionEntry(2, "B")}));
    auto list = openList(true);
    ASSERT_TRUE(card(list, 1));
    EXPECT_TRUE(card(list, 1)->deleteButton()->isHidden());
    // A click on the gap between two cards selects nothing.
    auto gap = list->tableView()->cellForRow({0, 1});
    ASSERT_TRUE(gap);
    // Taps by screen position, so the touch lands on whatever really lies at the gap's centre.
    EXPECT_TRUE(driver.tapAt(testing::ScreenDriver::screenCentre(*gap)));
    driver.runUntilIdle();
    EXPECT_FALSE(selected);
    // Row 2 is the second card, hence id 2 below.
    EXPECT_TRUE(driver.tapRow(list->tableView(), {0, 2}));
    driver.advance(1);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->optometryId, 2);
    // Compares addresses: with a copy, changes made by the opener cannot reach the list's record.
    EXPECT_NE(selected.get(), list->optometryList()[1].get()) << "the opener gets its own copy";
    EXPECT_NE(app->navigation()->topViewController(), list);
}

TEST_F(PrescriptionListTest, TheListCacheAndDefaultAreOneUsersData) {
    serveList(base::Json::array({prescriptionEntry(1, "A")}));
    auto list = openList();
    // Both files must exist first, or their absence after removeUserData would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(TTCacheUtil::documentDirectory() / OptometryListViewController::kListCacheFileName));
    ASSERT_TRUE(std::filesystem::exists(KVRDefaultOptometryStore::getTheDefaultOptometryPath()));
    AppDelegate::removeUserData();
    EXPECT_FALSE(std::filesystem::exists(TTCacheUtil::documentDirectory() / OptometryListViewController::kListCacheFileName));
    EXPECT_FALSE(std::filesystem::exists(KVRDefaultOptometryStore::getTheDefaultOptometryPath()));
}

TEST_F(PrescriptionListTest, EditOpensTheEditorOnACopy) {
    serveList(base::Json::array({prescriptionEntry(1, "A", -1.25, 62, "http://img/a.jpg")}));
    auto list = openList();
    card(list, 0)->editAction();
    // Gives the push time to finish before the top controller is read.
    driver.advance(1);
    auto editor = std::dynamic_pointer_cast<AddOptometryListViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isEditState);
    ASSERT_TRUE(editor->optometry);
    // The editor changes its record while the user is still choosing, so sharing the list's object
    // would show unsaved values on the card.
    EXPECT_NE(editor->optometry.get(), list->optometryList()[0].get());
    EXPECT_EQ(editor->imageUrl, "http://img/a.jpg");
}

} // namespace
