// Feeds arbitrary bytes to everything that reads what other apps hand over: WeChat and Alipay answer URLs, the
// URL splitter, and IM messages decoded from JSON. None of it may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/sdk/CallbackUrl.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/im/Message.h"
#include "platform/sdk/wechat/Api.h"

namespace {

class Receiver : public sdk::wechat::ApiDelegate {
public:
    void onResp(const sdk::wechat::BaseResp& resp) override { last = resp.errCode; }
    int last = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        sdk::EventLog::shared().setWritesFile(false);
        return sdk::wechat::Api::registerApp("wx5fb2d83c19e0a6b4");
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (auto url = sdk::CallbackUrl::parse(input)) (void)url->queryItems();
    Receiver receiver;
    sdk::wechat::Api::handleOpenURL(input, &receiver);
    sdk::alipay::Service::defaultService().processOrderWithPaymentResult(input, [](const base::Json&) {});
    if (auto json = base::parseJson(input)) {
        if (auto message = sdk::im::Message::fromJson(*json)) (void)message->toJson();
    }
    sdk::EventLog::shared().clear();
    return 0;
}
