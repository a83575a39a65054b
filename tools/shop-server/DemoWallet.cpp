#include "tools/shop-server/DemoWallet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Bitmap.h"
#include "platform/base/UrlEscaping.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSecret.h"

namespace {

using WalletReply = testing::ShopServer::Reply;

// Digits of a 5 × 7 pixel font, a row per byte, the leftmost pixel in bit 4. People tell digits apart by their loops,
// so each digit keeps its own: 0 one tall loop (no slash, which would split it into the two loops of an 8), 6 one
// low, 9 one high, 8 two, and the rest none but the small one of 4.
constexpr std::array<std::array<std::uint8_t, 7>, 10> kWalletDigits = {{
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

struct WalletTask {
    long long id;
    int type;
    const char* title;
    const char* name;
    const char* action;
    bool clickable;
    const char* picture;
    bool shares;
};

// Traffic (M) taken out at once, and the operator a number is said to belong to (1 to 3, see operatorOf).
constexpr DemoInput::Number kExtractAmount = {"提取流量", 1, 1'000'000};
constexpr DemoInput::Number kOperatorType = {"运营商", 1, 3};
// The first three digits of a mainland mobile number, which name its operator.
constexpr DemoInput::Number kMobilePrefix = {"号段", 130, 199};

// The letters and digits of the invitation codes the shop makes: none that reads as another (0 and O, 1 and I).
constexpr std::string_view kCodeCharacters = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// A byte picks a character with no bias only when the characters divide its 256 values evenly.
static_assert(256 % kCodeCharacters.size() == 0);

// A new member's invitation code: "KV" and six characters drawn from the shop's secure source, a byte each.
std::string newInvitationCode() {
    std::string code = "KV";
    for (const unsigned char byte : demoSecretBytes(6)) code += kCodeCharacters[byte % kCodeCharacters.size()];
    return code;
}

// An invitation code of the shop's shape: 4 to 10 letters and digits.
bool isInvitationCode(std::string_view code) {
    return code.size() >= 4 && code.size() <= 10 &&
           std::all_of(code.begin(), code.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The type of the task that binds a phone number to the member, and of the one that shares an order.
constexpr int kBindPhoneTask = 1;
constexpr int kShareOrderTask = 4;

// One task of every type the app knows (0 to 6). Only the sign-in, the invitation and the moments share earn traffic
// (their names quote it, see taskName); binding a phone, sharing an order and the orders earn none, and their names
// promise none.
constexpr int kInviteTask = 3;
constexpr int kMomentsTask = 6;
constexpr std::array<WalletTask, 7> kWalletTasks = {{
    {1, 0, "每日签到", "每天签到，流量天天领", "已开启", false, "flow_task_sign.png", false},
    {2, 1, "绑定手机号", "绑定手机号，登录找回更方便", "去绑定", true, "flow_task_phone.png", false},
    {3, 2, "发送邀请码", "把你的邀请码发给好友", "去发送", true, "flow_task_code.png", true},
    {4, kInviteTask, "邀请好友", "", "去邀请", true, "flow_task_invite.png", true},
    {5, 4, "晒单分享", "把你的订单分享给好友", "去晒单", true, "flow_task_order.png", true},
    {6, kMomentsTask, "分享到朋友圈", "", "去分享", true, "flow_task_moments.png", true},
    {7, 5, "我的订单", "查看你的订单和物流", "去看看", true, "flow_task_orders.png", false},
}};

// A task's name, quoting the traffic the task earns from the figures the wallet grants.
std::string taskName(const WalletTask& task) {
    if (task.type == kInviteTask) return "好友输入你的邀请码，各得" + std::to_string(DemoWallet::kInvitationFlow) + "M";
    if (task.type == kMomentsTask) return "每天分享一次，得" + std::to_string(DemoWallet::kMomentsFlow) + "M流量";
    return task.name;
}

WalletReply walletEnvelope(const base::Json& data, int code = 1, const std::string& message = "", bool hasMore = false) {
    base::Json whole = {{"code", code}, {"message", message}, {"has_more", hasMore}, {"data", data}};
    return testing::ShopServer::raw(whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                    "application/json; charset=utf-8");
}

WalletReply walletPage(const std::string& html) { return testing::ShopServer::raw(html, "text/html; charset=utf-8"); }

std::string walletField(const testing::RecordedRequest& request, const char* name) {
    return request.field(name).value_or("");
}

using WalletTime = std::chrono::system_clock::time_point;

std::tm walletLocal(WalletTime now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

// "yyyy-MM-dd" of the day `offset` days from `now`'s, in the machine's time zone.
std::string walletDay(WalletTime now, int offset = 0) {
    std::tm day = walletLocal(now);
    day.tm_mday += offset;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    std::mktime(&day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

// Local midnight of the day `offset` days from `now`'s, in milliseconds since 1970.
double walletMidnight(WalletTime now, int offset) {
    std::tm day = walletLocal(now);
    day.tm_mday += offset;
    day.tm_hour = 0;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return static_cast<double>(std::mktime(&day)) * 1000.0;
}

double walletMilliseconds(WalletTime now) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

void walletBlock(base::Bitmap& picture, int left, int top, int size, std::uint32_t rgba) {
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) picture.setPixel(x, y, rgba);
    }
}

void walletLine(base::Bitmap& picture, int x0, int y0, int x1, int y1, std::uint32_t rgba) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        walletBlock(picture, x0, y0, 2, rgba);
        if (x0 == x1 && y0 == y1) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

std::uint32_t walletColour(std::mt19937& random, int low, int high) {
    std::uniform_int_distribution<int> part(low, high);
    // Drawn one after another: the operands of | (like a call's arguments) are evaluated in no set order.
    const auto red = static_cast<std::uint32_t>(part(random));
    const auto green = static_cast<std::uint32_t>(part(random));
    const auto blue = static_cast<std::uint32_t>(part(random));
    return (red << 24) | (green << 16) | (blue << 8) | 0xFFu;
}

// A share link of the reward pages: the command with its arguments as percent-encoded JSON after "data=".
std::string walletShareLink(const std::string& title, const std::string& description, const std::string& shareUrl,
                            const std::string& icon) {
    const base::Json data = {
        {"params", {{"title", title}, {"description", description}, {"share_url", shareUrl}, {"icon", icon}}}};
    return "kvr_client_share?data=" + base::percentEscape(data.dump(), base::UrlAllowedCharacters::unreserved());
}

std::string walletHtml(const std::string& title, const std::string& body) {
    return demoHtmlPage(title,
                        "body{font-family:sans-serif;margin:16px;color:#333}h1{color:#c62424;font-size:22px}"
                        "a{display:block;margin:12px 0;padding:10px;background:#c62424;color:#fff;text-align:center;"
                        "text-decoration:none;border-radius:4px}li{margin:6px 0}",
                        "<h1>" + title + "</h1>\n" + body);
}

} // namespace

DemoWallet::DemoWallet(testing::ShopServer& server, std::shared_ptr<DemoMembers> members, DemoOwnerCheck& owners)
    : server_(server), members_(std::move(members)), owners_(owners), random_(std::random_device{}()) {
    // The demo number's member shares the code its seeds were recorded with.
    codeOwners_[kMemberInvitationCode] = owners_.member().id();
}

void DemoWallet::setClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
}

void DemoWallet::setLatestOrderShare(LatestOrderShare share) {
    std::lock_guard lock(mutex_);
    latestOrderShare_ = std::move(share);
}

std::optional<std::string> DemoWallet::latestOrderShare(const DemoShopper& shopper) const {
    LatestOrderShare share;
    {
        std::lock_guard lock(mutex_);
        share = latestOrderShare_;
    }
    return share ? share(shopper) : std::nullopt;
}

void DemoWallet::setCaptchaCodes(std::vector<std::string> codes) {
    std::lock_guard lock(mutex_);
    chosenCodes_.assign(codes.begin(), codes.end());
}

std::string DemoWallet::expectedCaptchaCode() const {
    std::lock_guard lock(mutex_);
    return expectedCode_;
}

int DemoWallet::operatorOf(const std::string& phone) {
    if (phone.size() != 11 || phone[0] != '1' || phone.find_first_not_of("0123456789") != std::string::npos) return 0;
    const auto prefix = DemoInput::number(std::string_view(phone).substr(0, 3), kMobilePrefix);
    if (!prefix) return 0;
    static const std::set<std::int64_t> mobile = {134, 135, 136, 137, 138, 139, 147, 150, 151, 152,
                                         157, 158, 159, 178, 182, 183, 184, 187, 188};
    static const std::set<std::int64_t> unicom = {130, 131, 132, 145, 155, 156, 176, 185, 186};
    static const std::set<std::int64_t> telecom = {133, 149, 153, 173, 177, 180, 181, 189};
    if (mobile.count(*prefix)) return 1;
    if (unicom.count(*prefix)) return 2;
    if (telecom.count(*prefix)) return 3;
    return 0;
}

std::string DemoWallet::captchaPng(const std::string& code, unsigned seed) {
    std::mt19937 random(seed);
    base::Bitmap picture = base::Bitmap::filled(kCaptchaWidth, kCaptchaHeight, 0xF3F1EAFF);
    std::uniform_int_distribution<int> x(0, kCaptchaWidth - 1), y(0, kCaptchaHeight - 1);
    for (int dot = 0; dot < 260; ++dot) {
        const int left = x(random), top = y(random);
        walletBlock(picture, left, top, 2, walletColour(random, 120, 220));
    }
    // Lines under the digits and lighter than any digit's ink, so they neither cut a stroke nor pass for one.
    for (int line = 0; line < 4; ++line) {
        const int x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
        walletLine(picture, x0, y0, x1, y1, walletColour(random, 150, 210));
    }
    // Each digit in 6-point blocks, raised and slanted by a little chance. The slant shifts lines of pixels inside a
    // row of blocks, never between two rows, so strokes that meet at a corner stay joined and a loop stays closed.
    constexpr int kBlock = 6, kRows = 7, kColumns = 5, kHeight = kRows * kBlock;
    std::uniform_int_distribution<int> raise(6, kCaptchaHeight - kHeight - 6), slant(-1, 1);
    for (std::size_t i = 0; i < code.size() && i < 4; ++i) {
        if (code[i] < '0' || code[i] > '9') continue;
        const auto& rows = kWalletDigits[static_cast<std::size_t>(code[i] - '0')];
        const int left = 15 + static_cast<int>(i) * 40, top = raise(random), lean = slant(random);
        const std::uint32_t ink = walletColour(random, 20, 110);
        for (int pixelRow = 0; pixelRow < kHeight; ++pixelRow) {
            const auto bits = rows[static_cast<std::size_t>(pixelRow / kBlock)];
            const int shift = lean * (kHeight - 1 - pixelRow + kBlock / 2) / kBlock;
            for (int column = 0; column < kColumns; ++column) {
                if (!(bits & (0x10 >> column))) continue;
                for (int dx = 0; dx < kBlock; ++dx) {
                    picture.setPixel(left + column * kBlock + dx + shift, top + pixelRow, ink);
                }
            }
        }
    }
    return picture.encodePng().value_or("");
}

DemoWallet::Member& DemoWallet::member(const DemoShopper& shopper) { return member(shopper.id()); }

DemoWallet::Member& DemoWallet::member(std::int64_t userId) {
    auto [found, added] = wallets_.try_emplace(userId);
    // A new member's wallet holds the gift its first sign-in announced, and nothing earlier.
    if (added) record(found->second, 0, "新会员礼包", kNewMemberFlow);
    return found->second;
}

std::string DemoWallet::ownCode(const DemoShopper& shopper) {
    if (!shopper.isMember()) return {};
    Member& owner = member(shopper);
    if (owner.invitationCode.empty()) {
        if (shopper == owners_.member()) {
            owner.invitationCode = kMemberInvitationCode;
        } else {
            // Drawn again in the rare case it is taken already.
            std::string code;
            do {
                code = newInvitationCode();
            } while (codeOwners_.count(code));
            codeOwners_[code] = shopper.id();
            owner.invitationCode = code;
        }
    }
    return owner.invitationCode;
}

std::string DemoWallet::invitationCodeOf(const DemoShopper& shopper) {
    std::lock_guard lock(mutex_);
    return ownCode(shopper);
}

std::string DemoWallet::invitePage(const std::string& code) const {
    return server_.rootUrl() + "/api/reward/invite" + (code.empty() ? "" : "?code=" + code);
}

void DemoWallet::record(Member& member, int type, const std::string& action, long long count) {
    member.flow += type == 0 ? count : -count;
    member.history.push_back({{"time", walletMilliseconds(clock_())},
                              {"type", type},
                              {"action", action},
                              {"count", count},
                              {"total_count", member.flow}});
}

DemoWallet::Outside DemoWallet::outside(const DemoShopper& shopper) const {
    // Only a member has a record; a guest has bound nothing.
    const auto record = shopper.isMember() && members_ ? members_->current(shopper.id()) : std::nullopt;
    const base::Json* mobile = record && record->is_object() ? base::objectForKeyNotNull(*record, "mobile") : nullptr;
    return {mobile && mobile->is_string() && !mobile->get_ref<const std::string&>().empty(), latestOrderShare(shopper)};
}

base::Json DemoWallet::walletData(const Member& member, const std::string& code, const Outside& outside) const {
    base::Json table = base::Json::array();
    const auto now = clock_();
    for (int offset = -1; offset <= 5; ++offset) {
        table.push_back(
            {{"index", walletMidnight(now, offset)}, {"is_checked", member.signedDays.count(walletDay(now, offset)) ? 1 : 0}});
    }
    const std::string root = server_.rootUrl();
    base::Json tasks = base::Json::array();
    for (const auto& task : kWalletTasks) {
        // A member whose phone is bound has done the binding task: nothing left to click.
        const bool done = task.type == kBindPhoneTask && outside.phoneBound;
        base::Json entry = {{"id", task.id},
                            {"img_url", root + "/images/" + task.picture},
                            {"title", task.title},
                            {"name", taskName(task)},
                            {"action_text", done ? kPhoneBoundText : task.action},
                            {"is_click", task.clickable && !done ? 1 : 0},
                            {"type", task.type}};
        if (task.type == kShareOrderTask) {
            // The shopper's latest order, or word that there is none to share.
            if (outside.orderShare) {
                entry["share_url"] = *outside.orderShare;
            } else {
                entry["name"] = kNoOrderText;
                entry["action_text"] = kNoOrderAction;
                entry["is_click"] = 0;
            }
        } else if (task.shares) {
            entry["share_url"] = invitePage(code);
        }
        tasks.push_back(entry);
    }
    return {{"flow", member.flow},
            {"today_flow", kSignInFlow},
            {"flow_method", root + "/api/reward/how_to"},
            {"flow_table", table},
            {"flow_function", tasks}};
}

std::string DemoWallet::issueCaptcha(unsigned& seed) {
    std::lock_guard lock(mutex_);
    if (!chosenCodes_.empty()) {
        expectedCode_ = chosenCodes_.front();
        chosenCodes_.pop_front();
    } else {
        expectedCode_ = std::to_string(std::uniform_int_distribution<int>(1000, 9999)(random_));
    }
    seed = static_cast<unsigned>(random_());
    return expectedCode_;
}

DemoWallet::Captcha DemoWallet::takeCaptcha(const std::string& typed) {
    // Called with the lock held. Any answer uses the picture up, so guessing codes takes a new picture a guess.
    if (expectedCode_.empty()) return Captcha::UsedUp;
    const bool right = typed == expectedCode_;
    expectedCode_.clear();
    return right ? Captcha::Right : Captcha::Wrong;
}

testing::ShopServer::Reply DemoWallet::captchaRefusal(Captcha captcha) {
    return walletEnvelope(nullptr, 1001, captcha == Captcha::UsedUp ? kCaptchaUsedText : kCaptchaRefusedText);
}

std::string DemoWallet::invitationsFullText() {
    return "该邀请码今天已邀请满" + std::to_string(kMostInvitationsADay) + "位好友，请明天再试";
}

void DemoWallet::rewardOrderShare(const DemoShopper& shopper) {
    if (!shopper.isMember()) return;
    std::lock_guard lock(mutex_);
    record(member(shopper), 0, "晒单分享", kOrderShareFlow);
}

void DemoWallet::install() {
    // The wallet's own routes reach the wallet of the member the request's token names: the gift, the sign-in, the
    // tasks, extraction and the history are a member's, and a guest is asked to sign in, as for its orders.
    using Request = testing::RecordedRequest;
    auto own = [this](const char* path, DemoOwnerCheck::Handler handler) {
        owners_.route(server_, path, std::move(handler), DemoOwnerCheck::Open::ToMembers);
    };
    own("version_three/my_wallet", [this](const Request&, const DemoShopper& shopper) {
        const Outside seen = outside(shopper);
        std::lock_guard lock(mutex_);
        const std::string code = ownCode(shopper);
        return walletEnvelope(walletData(member(shopper), code, seen));
    });
    own("version_three/check", [this](const Request&, const DemoShopper& shopper) {
        const Outside seen = outside(shopper);
        std::lock_guard lock(mutex_);
        const std::string code = ownCode(shopper);
        Member& signer = member(shopper);
        const bool already = signer.signedDays.count(walletDay(clock_())) > 0;
        if (!already) {
            signer.signedDays.insert(walletDay(clock_()));
            record(signer, 0, "每日签到", kSignInFlow);
        }
        base::Json data = walletData(signer, code, seen);
        data["is_attendance"] = already;
        return walletEnvelope(data, 1, already ? "今天已签到" : "签到成功");
    });
    own("version_three/flow_function", [this](const Request& request, const DemoShopper& shopper) {
        const Outside seen = outside(shopper);
        std::lock_guard lock(mutex_);
        const std::string code = ownCode(shopper);
        Member& sharer = member(shopper);
        // The task's own share names it by "flow_function_id", the share offered beside the task list by
        // "flow_function": either names the task.
        const char* key = request.form.count("flow_function_id") ? "flow_function_id" : "flow_function";
        const auto id = DemoInput::formNumber(request.form, key, DemoInput::kId);
        const auto task = std::find_if(kWalletTasks.begin(), kWalletTasks.end(),
                                       [id](const WalletTask& each) { return id && each.id == *id; });
        if (task == kWalletTasks.end() || task->type != kMomentsTask) return walletEnvelope(nullptr, 1001, "任务不存在");
        if (sharer.momentsRewardedDay != walletDay(clock_())) {
            sharer.momentsRewardedDay = walletDay(clock_());
            record(sharer, 0, "分享到朋友圈", kMomentsFlow);
        }
        return walletEnvelope(walletData(sharer, code, seen));
    });
    own("version_three/flow_detail", [this](const Request&, const DemoShopper& shopper) {
        std::lock_guard lock(mutex_);
        const Member& owner = member(shopper);
        // The whole history, newest first, in one reply.
        base::Json rows = base::Json::array();
        for (auto movement = owner.history.rbegin(); movement != owner.history.rend(); ++movement) {
            rows.push_back(*movement);
        }
        return walletEnvelope(rows);
    });
    server_.on("version_three/phone_operator", [](const testing::RecordedRequest& request) {
        return walletEnvelope({{"phone_operator_type", operatorOf(walletField(request, "phone"))},
                               {"china_mobile", {10, 30, 70}},
                               {"china_unicom", {20, 50, 100}},
                               {"china_telecom", {5, 40, 150}}});
    });
    server_.on("app/getVerifyCode", [this](const testing::RecordedRequest&) {
        unsigned seed = 0;
        const std::string code = issueCaptcha(seed);
        WalletReply reply = testing::ShopServer::raw(captchaPng(code, seed), "image/png");
        reply.headers.emplace_back("Content-Disposition",
                                   std::string("attachment; filename=\"") + kCaptchaFileName + "\"");
        reply.headers.emplace_back("Cache-Control", "no-store");
        return reply;
    }, testing::ShopServer::Method::Get);
    own("flow/extract", [this](const Request& request, const DemoShopper& shopper) {
        std::lock_guard lock(mutex_);
        Member& owner = member(shopper);
        const std::string phone = walletField(request, "phone_nu");
        const auto amount = DemoInput::formNumber(request.form, "extract_amount", kExtractAmount);
        const Captcha captcha = takeCaptcha(walletField(request, "code_verificate"));
        if (captcha != Captcha::Right) return captchaRefusal(captcha);
        const auto operatorType = DemoInput::formNumber(request.form, "phone_nu_type", kOperatorType);
        if (operatorOf(phone) == 0 || operatorType != operatorOf(phone)) {
            return walletEnvelope(nullptr, 1002, "手机号与运营商不符");
        }
        if (!amount) return walletEnvelope(nullptr, 1003, DemoInput::numberRefusal(kExtractAmount));
        if (*amount > owner.flow) return walletEnvelope(nullptr, 1003, "可提取流量不足");
        record(owner, 1, "提取到" + phone.substr(0, 3) + "****" + phone.substr(7), *amount);
        return walletEnvelope({{"flow", owner.flow}}, 1, "兑换成功");
    });
    server_.on("version_three/invitation_code_flow", [](const testing::RecordedRequest&) {
        return walletEnvelope({{"flow", kInvitationFlow}});
    });
    // A guest has no code of its own to be given for a friend's: taking one needs a member, as the app's gate does.
    own("flow/invitation_code/input/get",
        [this](const Request& request, const DemoShopper& shopper) {
            std::lock_guard lock(mutex_);
            const std::string code = walletField(request, "code_invite");
            const Captcha captcha = takeCaptcha(walletField(request, "code_verificate"));
            if (captcha != Captcha::Right) return captchaRefusal(captcha);
            const std::string mine = ownCode(shopper);
            if (code == mine) return walletEnvelope(nullptr, 1005, "不能输入自己的邀请码");
            const auto inviter = isInvitationCode(code) ? codeOwners_.find(code) : codeOwners_.end();
            if (inviter == codeOwners_.end()) return walletEnvelope(nullptr, 1004, "邀请码不存在");
            Member& invitee = member(shopper);
            if (invitee.invited) return walletEnvelope(nullptr, 1006, "您已经使用过邀请码了");
            // Both earn, as the tasks and the pages promise, or neither: a code earns its member a few friends a day.
            Member& owner = member(inviter->second);
            const std::string today = walletDay(clock_());
            if (owner.invitationsDay != today) {
                owner.invitationsDay = today;
                owner.invitationsThatDay = 0;
            }
            if (owner.invitationsThatDay >= kMostInvitationsADay) {
                return walletEnvelope(nullptr, 1007, invitationsFullText());
            }
            ++owner.invitationsThatDay;
            invitee.invited = true;
            record(invitee, 0, "输入邀请码", kInvitationFlow);
            record(owner, 0, "好友输入邀请码", kInvitationFlow);
            return walletEnvelope({{"invitation_code", mine}, {"share_url", invitePage(mine)}});
        });

    // The share-for-gift page of the member its address's token names, with that member's code; a guest is asked to
    // sign in for one.
    server_.on("reward/share", [this](const testing::RecordedRequest& request) {
        const auto token = request.query.find("access_token");
        const auto shopper = token != request.query.end() ? owners_.shopperOfToken(token->second) : std::nullopt;
        const std::string code = shopper ? invitationCodeOf(*shopper) : std::string();
        if (code.empty()) {
            return walletPage(walletHtml("邀请好友，得好礼",
                                         "<p>登录后即可得到你的邀请码：好友下载Kelvora并输入你的邀请码，你们各得" +
                                             std::to_string(kInvitationFlow) + "M流量。</p>\n"));
        }
        const std::string invite = invitePage(code);
        const std::string icon = server_.rootUrl() + "/images/activity3.png";
        return walletPage(walletHtml(
            "邀请好友，得好礼",
            "<p>好友下载Kelvora并输入你的邀请码" + code + "，你们各得" + std::to_string(kInvitationFlow) +
                "M流量。</p>\n<a href=\"" +
                walletShareLink("送你" + std::to_string(kInvitationFlow) + "M流量，配眼镜还包邮",
                                "输入我的邀请码" + code + "，一起领流量", invite, icon) +
                "\">分享给微信好友</a>\n<a href=\"" +
                walletShareLink("配眼镜送流量，快来Kelvora", "你配眼镜我贴流量", invite, icon) +
                "\">分享到朋友圈</a>\n"));
    }, testing::ShopServer::Method::Get);
    server_.on("reward/how_to", [](const testing::RecordedRequest&) {
        // What the wallet grants, and nothing it does not.
        return walletPage(walletHtml(
            "赚取更多流量", "<ol><li>新会员首次登录，送" + std::to_string(kNewMemberFlow) + "M流量</li><li>每天签到，领" +
                                std::to_string(kSignInFlow) + "M流量</li><li>邀请好友输入你的邀请码，各得" +
                                std::to_string(kInvitationFlow) + "M流量（每天最多" +
                                std::to_string(kMostInvitationsADay) + "位好友）</li><li>分享到朋友圈，每天得" +
                                std::to_string(kMomentsFlow) + "M流量</li><li>在待收货、待评价中分享已付款的订单，每单得" +
                                std::to_string(kOrderShareFlow) +
                                "M流量</li></ol><p>流量可在“我的流量”中提取到手机号。</p>\n"));
    }, testing::ShopServer::Method::Get);
    server_.on("reward/invite", [this](const testing::RecordedRequest& request) {
        const auto code = request.query.find("code");
        // The page shows only a code a member has, never whatever else a link carries.
        bool given = false;
        if (code != request.query.end() && isInvitationCode(code->second)) {
            std::lock_guard lock(mutex_);
            given = codeOwners_.count(code->second) > 0;
        }
        const std::string flow = std::to_string(kInvitationFlow);
        return walletPage(walletHtml("Kelvora邀请你领流量",
                                     given ? "<p>下载Kelvora，输入邀请码 <b>" + code->second + "</b>，立得" + flow +
                                                 "M流量。</p>\n"
                                           : "<p>下载Kelvora，输入好友的邀请码，立得" + flow + "M流量。</p>\n"));
    }, testing::ShopServer::Method::Get);
}
