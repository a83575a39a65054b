// The chat screen's rows: time rows between messages, pages merged on top and at the bottom, and removals that
// never leave a time row without messages.

#include "tests/chat/ChatRowsTestSupport.h"

#include <variant>

#include "app/chat/ChatRowList.h"
#include "app/chat/NSDateCategory.h"

namespace chattest {
namespace {

class ChatRowListTest : public ChatRowsTest {
protected:
    // A received text at `seconds` after kNow.
    static sdk::im::MessagePtr at(double seconds, const std::string& content = "hi") {
        auto made = text(kMerchant, content);
        made->timestamp = static_cast<std::int64_t>((kNow + seconds) * 1000);
        return made;
    }
    static std::vector<sdk::im::MessagePtr> atTimes(const std::vector<double>& seconds) {
        std::vector<sdk::im::MessagePtr> made;
        for (double s : seconds) made.push_back(at(s));
        return made;
    }
    // "T" for a time row, "M" for a message row.
    static std::string shape(const ChatRowList& rows) {
        std::string out;
        for (std::size_t i = 0; i < rows.size(); ++i) out += rows.timeTextAt(i) ? 'T' : 'M';
        return out;
    }
    // Every time row is followed by a message row, and every message row shows a loaded message.
    static void expectConsistent(const ChatRowList& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows.timeTextAt(i)) {
                ASSERT_NE(rows.modelAt(i + 1), nullptr) << "time row " << i << " without a message under it";
                continue;
            }
            const auto model = rows.modelAt(i);
            ASSERT_NE(model, nullptr);
            EXPECT_NE(std::find(rows.messages().begin(), rows.messages().end(), model->message),
                      rows.messages().end());
        }
    }
    static std::string timeText(double seconds) { return NSDateCategory::formattedTime(kNow + seconds); }
};

TEST_F(ChatRowListTest, TimeRowsGoWhereMoreThanAMinuteLiesSinceTheLastOne) {
    struct Case {
        std::vector<double> seconds;
        std::string shape;
    };
    const Case cases[] = {
        {{0, 61}, "TMTM"},
        {{0, 60}, "TMM"},
        // The reference moves only with a time row: 0 → 50 → 100 gives a second row before 100.
        {{0, 50, 100}, "TMMTM"},
        // A clock set back by more than a minute gets a row of its own; by a minute it does not.
        {{0, -61}, "TMTM"},
        {{0, -60}, "TMM"},
    };
    for (const auto& c : cases) {
        ChatRowList rows;
        rows.replaceWithPage(atTimes(c.seconds));
        EXPECT_EQ(shape(rows), c.shape) << "times " << testing::PrintToString(c.seconds);
        expectConsistent(rows);
    }
}

TEST_F(ChatRowListTest, AnEarlierPageGoesOnTopAndDropsARepeatedFirstTimeRow) {
    // Both pages fall into the same minute, so their first time rows read the same.
    ChatRowList rows;
    rows.replaceWithPage(atTimes({50, 55}));
    ASSERT_EQ(shape(rows), "TMM");
    const std::string oldFirst = *rows.timeTextAt(0);

    rows.clearChatTagDate(); // as the pull-down does
    const std::size_t kept = rows.insertEarlierPage(atTimes({5, 10}));
    EXPECT_EQ(kept, 2u) << "the repeated time row went, the two messages stayed";
    EXPECT_EQ(shape(rows), "TMMMM");
    EXPECT_EQ(*rows.timeTextAt(0), oldFirst);
    ASSERT_EQ(rows.messages().size(), 4u);
    EXPECT_EQ(rows.messages().front()->timestamp, static_cast<std::int64_t>((kNow + 5) * 1000));
    expectConsistent(rows);

    // An earlier page in another minute keeps the old time row; a message loaded already is not loaded twice.
    rows.clearChatTagDate();
    const auto earlier = atTimes({-3600});
    const std::size_t keptAgain = rows.insertEarlierPage({earlier[0], rows.messages().front()});
    EXPECT_EQ(keptAgain, 5u);
    EXPECT_EQ(shape(rows), "TMTMMMM");
    EXPECT_EQ(*rows.timeTextAt(0), timeText(-3600));
    EXPECT_EQ(rows.messages().size(), 5u);
    expectConsistent(rows);

    // An empty page changes nothing.
    EXPECT_EQ(rows.insertEarlierPage({}), rows.size());
    EXPECT_EQ(shape(rows), "TMTMMMM");
}

TEST_F(ChatRowListTest, TheNewestPageAgainKeepsAMessageThatCameInMeanwhile) {
    ChatRowList rows;
    const auto page = atTimes({0, 10});
    rows.replaceWithPage(page);
    const auto arrived = at(20, "just sent");
    EXPECT_EQ(rows.append(arrived).size(), 1u);
    EXPECT_TRUE(rows.append(arrived).empty()) << "a message is shown once";

    // The page was read before the new message was stored: it comes back without it. The rows start with a time
    // row although the new message moved the reference.
    rows.replaceWithPage(page);
    ASSERT_EQ(rows.messages().size(), 3u);
    EXPECT_EQ(rows.messages().back(), arrived);
    EXPECT_EQ(shape(rows), "TMMM");
    expectConsistent(rows);

    // An answer shown before the first page came (it took the first time row) and the page with the card before
    // it: the card starts the rows with its time row.
    ChatRowList opening;
    const auto answer = at(5, "您好");
    opening.append(answer);
    ASSERT_EQ(shape(opening), "TM");
    const auto card = at(0, "客服图文混排消息");
    opening.replaceWithPage({card});
    EXPECT_EQ(opening.messages(), (std::vector<sdk::im::MessagePtr>{card, answer}));
    EXPECT_EQ(shape(opening), "TMM");
}

TEST_F(ChatRowListTest, RemovingAMessageTakesItsTimeRowOnlyWhenNothingIsLeftUnderIt) {
    ChatRowList rows;
    rows.replaceWithPage(atTimes({0, 10, 200, 400}));
    ASSERT_EQ(shape(rows), "TMMTMTM");

    // One of two under a time row: the time row stays.
    EXPECT_EQ(rows.removeMessageRow(2), (std::vector<std::size_t>{2}));
    EXPECT_EQ(shape(rows), "TMTMTM");
    // The only one under a time row with another time row after it: both go.
    EXPECT_EQ(rows.removeMessageRow(3), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(shape(rows), "TMTM");
    // The last row of the list alone under its time row.
    EXPECT_EQ(rows.removeMessageRow(3), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(shape(rows), "TM");
    EXPECT_EQ(rows.messages().size(), 1u);
    // Time rows and rows out of range are not removed.
    EXPECT_TRUE(rows.removeMessageRow(0).empty());
    EXPECT_TRUE(rows.removeMessageRow(7).empty());
    expectConsistent(rows);

    rows.removeAll();
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(rows.messages().empty());
    EXPECT_EQ(rows.chatTagDate(), 0) << "a cleared reference reads as 1970";
}

} // namespace
} // namespace chattest
