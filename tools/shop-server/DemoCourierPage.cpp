/*
 * Answers a parcel lookup with a small HTML page. The handler that install registers reads the
 * carrier and waybill from the query, asks DemoOrders for the parcel, and sends either its steps
 * or a not-found page with status 404; both pass through courierHtml for the same title and style.
 */
#include "tools/shop-server/DemoCourierPage.h"

#include <string>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoReply.h"

namespace {

constexpr const char* kTitle = "物流详情";

// The body goes into the page as it stands, so callers must escape values from outside before
// passing them in.
std::string courierHtml(const std::string& body) {
    return demoHtmlPage(kTitle,
                        "body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:20px}"
                        "ul{list-style:none;padding:0}li{margin:10px 0}.time{color:#999;font-size:13px}",
                        "\n" + body);
}

// The page of a parcel as the order's parcel call gives it ({"company", "logistic_no", "infos"}).
std::string parcelPage(const base::Json& parcel) {
    std::string body = "<h1>" + demoHtmlEscaped(parcel.value("company", "")) + "</h1>\n<p>运单号 " +
                       demoHtmlEscaped(parcel.value("logistic_no", "")) + "</p>\n";
    // A parcel without "infos" counts as one without steps and gets the notice to look again
    // later, still as a found parcel.
    const base::Json steps = parcel.value("infos", base::Json::array());
    if (steps.empty()) return courierHtml(body + "<p>暂无物流信息，请稍后再查</p>\n");
    // Newest first and without numbers, as couriers list a parcel's steps: the first is where it is now.
    body += "<ul>\n";
    for (const auto& step : steps) {
        body += "<li><p>" + demoHtmlEscaped(step.value("info", "")) + "</p><p class=\"time\">" +
                demoHtmlEscaped(step.value("time", "")) + "</p></li>\n";
    }
    return courierHtml(body + "</ul>\n");
}

} // namespace

void DemoCourierPage::install(testing::ShopServer& server, DemoOrders& orders) {
    // The handler keeps a reference to orders, which must therefore outlive the server's use of
    // it.
    server.onExternal(kPath, [&orders](const testing::RecordedRequest& request) {
        const auto type = request.query.find("type");
        const auto postid = request.query.find("postid");
        // Both values are needed: with either missing, DemoOrders is not asked and the 404 page
        // follows.
        const auto parcel = type != request.query.end() && postid != request.query.end()
                                ? orders.parcelOfWaybill(type->second, postid->second)
                                : std::nullopt;
        if (!parcel) {
            return testing::ShopServer::raw(courierHtml("<p>未查到该运单的物流信息，请核对快递公司和运单号</p>\n"),
                                            "text/html; charset=utf-8", 404);
        }
        return testing::ShopServer::raw(parcelPage(*parcel), "text/html; charset=utf-8");
    });
}
