// The reply envelope and its failure toasts.

#include <vector>

#include "app/api/Response.h"
#include "platform/ui/Toast.h"
#include "tests/api/ApiClientTestSupport.h"

namespace {

using apitest::ApiClientTest;
using base::Json;

TEST(ResponseReading, ReadsTheEnvelopeNullSafely) {
    struct Row {
        Json reply;
        std::int64_t code;
        bool hasMessage;
        bool hasMore;
        bool hasData;
    };
    const std::vector<Row> rows = {
        {{{"code", 1}}, 1, false, false, false},
        {{{"code", "1"}}, 1, false, false, false},
        {{{"code", "12abc"}, {"message", "m"}}, 12, true, false, false},
        {{{"code", nullptr}, {"message", nullptr}, {"has_more", nullptr}, {"data", nullptr}}, 0, false, false, false},
        {{{"code", Json::array({1})}}, 0, false, false, false},
        {{{"has_more", 1}}, 0, false, true, false},
        {{{"has_more", true}}, 0, false, true, false},
        {{{"has_more", "yes"}}, 0, false, true, false},
        {{{"has_more", 0}}, 0, false, false, false},
        {{{"code", 1}, {"data", Json::array()}}, 1, false, false, true},
        {Json::array({1, 2}), 0, false, false, false},
        {Json(), 0, false, false, false},
        {"code", 0, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply.dump());
        auto response = Response::responseWithDict(row.reply);
        EXPECT_EQ(response->code, row.code);
        EXPECT_EQ(response->message != nullptr, row.hasMessage);
        EXPECT_EQ(response->hasMore, row.hasMore);
        EXPECT_EQ(response->data != nullptr, row.hasData);
    }
    EXPECT_EQ(*Response::responseWithDict({{"code", 1}, {"data", {{"a", 1}}}})->data, Json({{"a", 1}}));
}

class ResponseToastTest : public ApiClientTest {};

TEST_F(ResponseToastTest, IsSuccessShowsTheRightToast) {
    struct Row {
        Json reply;
        bool success;
        std::optional<std::string> toast;
    };
    const std::vector<Row> rows = {
        {{{"code", 1}, {"message", "好"}}, true, std::nullopt},
        {{{"code", "1"}}, true, std::nullopt},
        {{{"code", 1000}, {"message", "库存不足"}}, false, "库存不足"},
        {{{"code", 1001}, {"message", "请先登录"}}, false, "请先登录"},
        {{{"code", 999}, {"message", "internal detail"}}, false, "服务器错误"},
        {{{"code", 0}, {"message", "m"}}, false, "服务器错误"},
        {{{"code", -5}, {"message", "m"}}, false, "服务器错误"},
        {{{"code", 0}}, false, std::nullopt},
        {Json::object(), false, std::nullopt},
        {{{"code", 2000}}, false, std::nullopt},
        {{{"code", 2000}, {"message", 42}}, false, "42"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply.dump());
        for (auto& toast : ui::Toast::toastsIn(window)) toast->removeFromSuperview();
        auto response = Response::responseWithDict(row.reply);
        EXPECT_EQ(response->isSuccess(), row.success);
        auto toasts = ui::Toast::toastsIn(window);
        if (!row.toast) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->text(), *row.toast);
        EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Center);
        EXPECT_DOUBLE_EQ(toasts[0]->duration(), Response::kToastDuration);
        EXPECT_DOUBLE_EQ(Response::kToastDuration, 2.0);
    }
}

TEST_F(ResponseToastTest, EveryCallShowsItsToastAgainAndItLeavesAfterTwoSeconds) {
    auto response = Response::responseWithDict({{"code", 1005}, {"message", "验证码错误"}});
    EXPECT_FALSE(response->isSuccess());
    EXPECT_FALSE(response->isSuccess());
    EXPECT_EQ(ui::Toast::toastsIn(window).size(), 2u);
    clock->advance(2.1);
    EXPECT_TRUE(ui::Toast::toastsIn(window).empty());
}

TEST_F(ResponseToastTest, NoDelegateMeansNoToastAndNoCrash) {
    ui::Application::shared().setDelegate(nullptr);
    EXPECT_FALSE(Response::responseWithDict({{"code", 1005}, {"message", "x"}})->isSuccess());
    EXPECT_TRUE(ui::Toast::toastsIn(window).empty());
}

} // namespace
