#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

// The demo shop's traffic wallet, kept per member for the run (a guest asking for any of it is told to sign in: the
// gift and what is earned are a member's): a wallet opens with the new member's gift (the traffic the first sign-in
// announces, so both name one figure); the balance with a sign-in calendar of
// yesterday, today and the five days ahead ("version_three/my_wallet", "version_three/check"), earning tasks of
// every type with a reward for a moments share ("version_three/flow_function"), the phone-binding task done for a
// member whose record ("user/detail") has a phone number, the operators' package sizes
// ("version_three/phone_operator"), an image captcha drawn with noise (GET "app/getVerifyCode", a PNG the shop
// remembers the code of), extraction that lowers the balance ("flow/extract"), the whole history newest first in
// one reply ("version_three/flow_detail"), invitation codes ("version_three/invitation_code_flow",
// "flow/invitation_code/input/get"), and the share-for-gift, how-to and invitation pages as HTML (GET
// "reward/share", "reward/how_to", "reward/invite"), whose share links carry the `kvr_client_share` command. The
// 晒单分享 task shares the shopper's latest paid order: its link is that order's share page, as the order screens' share
// gives it; a shopper without a paid order is told so by the task, which offers nothing to click.
//
// Every member has an invitation code of its own, made at its first use (the demo number's member has
// kMemberInvitationCode), unique in the run and kept for it. A member takes another member's code once, for
// kInvitationFlow, and the member whose code it was earns as much, up to kMostInvitationsADay times a day: past that
// the code is refused for the rest of the day (so new numbers made by a program earn a member little); the member's
// own code, a code no member has and a second code are refused. A picture code answers one try, right or wrong
// (whatever else the request then fails on): the next try needs a new picture, and is told so. A member's paid order
// shared from the order screens earns kOrderShareFlow, once an order (`rewardOrderShare`, which the share report
// calls).
class DemoMembers;
class DemoOwnerCheck;
class DemoShopper;

class DemoWallet {
public:
    // The new member's gift: what a member's first sign-in announces and what the member's wallet opens with.
    static constexpr long long kNewMemberFlow = 200;
    static constexpr long long kSignInFlow = 5;
    static constexpr long long kMomentsFlow = 10;
    static constexpr long long kInvitationFlow = 30;
    // How many friends' entries of a member's code earn that member traffic in a day.
    static constexpr int kMostInvitationsADay = 5;
    // The refusal of a code whose member earned that many times today.
    static std::string invitationsFullText();
    static constexpr long long kOrderShareFlow = 20;
    static constexpr const char* kMemberInvitationCode = "KVR888";
    // A picture code's refusal: wrong, or its picture used up by a try already (or never fetched).
    static constexpr const char* kCaptchaRefusedText = "验证码错误，请点击图片换一张";
    static constexpr const char* kCaptchaUsedText = "这张图片的验证码已用过，请点击图片换一张";
    // The phone-binding task's caption once the member's phone is bound.
    static constexpr const char* kPhoneBoundText = "已绑定";
    // The 晒单分享 task's text and caption for a shopper who has no order to share.
    static constexpr const char* kNoOrderText = "还没有可以晒的订单，下单后再来吧";
    static constexpr const char* kNoOrderAction = "暂无订单";
    static constexpr const char* kCaptchaFileName = "verify_code.png";
    static constexpr int kCaptchaWidth = 180;
    static constexpr int kCaptchaHeight = 72;

    // The address of the share page of the shopper's latest paid order; nothing when the shopper has none.
    using LatestOrderShare = std::function<std::optional<std::string>(const DemoShopper&)>;

    // `members` are the run's members, whose records say whether their phone is bound; `owners` tells whose wallet a
    // request reaches.
    DemoWallet(testing::ShopServer& server, std::shared_ptr<DemoMembers> members, DemoOwnerCheck& owners);
    void install();
    // What the wallet's days are days of (the sign-in calendar, the day's rewards): the system's clock unless a test
    // sets another; none sets it back.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    void setClock(Clock clock);
    // Where the 晒单分享 task finds the shopper's latest order to share; without it no shopper has one.
    void setLatestOrderShare(LatestOrderShare share);

    // The codes the next captchas draw, in order (afterwards random four-digit codes): scripts that must type a
    // captcha choose it here.
    void setCaptchaCodes(std::vector<std::string> codes);
    // The code the shop expects now; empty before the first captcha and after a try.
    std::string expectedCaptchaCode() const;
    // The invitation code of the member `shopper` names, made now when it has none; empty for a guest.
    std::string invitationCodeOf(const DemoShopper& shopper);
    // Grants the member kOrderShareFlow for sharing one of its paid orders (the caller grants each order once);
    // nothing for a guest.
    void rewardOrderShare(const DemoShopper& shopper);

    // The operator a mainland mobile number belongs to: 1 China Mobile, 2 China Unicom, 3 China Telecom, 0 none.
    static int operatorOf(const std::string& phone);
    // A captcha picture of the digits, with noise lines and dots.
    static std::string captchaPng(const std::string& code, unsigned seed);

private:
    struct Member {
        long long flow = 0;
        std::set<std::string> signedDays; // "yyyy-MM-dd"
        std::string momentsRewardedDay;
        bool invited = false;
        std::string invitationCode; // made at its first use
        // The friends' entries of the code that earned the member traffic on the day they were made.
        std::string invitationsDay;
        int invitationsThatDay = 0;
        std::vector<base::Json> history; // oldest first
    };

    // With the lock held.
    Member& member(const DemoShopper& shopper);
    Member& member(std::int64_t userId);
    // The member's invitation code, made now when it has none; empty for a guest.
    std::string ownCode(const DemoShopper& shopper);
    // The page a member's invitation shares; without a code, the page that asks for a friend's.
    std::string invitePage(const std::string& code) const;
    // What the task list shows of the shopper's records kept outside the wallet, read before the wallet's lock is
    // taken: whether they are a member whose record has a phone number, and the 晒单分享 task's link.
    struct Outside {
        bool phoneBound = false;
        std::optional<std::string> orderShare;
    };
    Outside outside(const DemoShopper& shopper) const;
    // The wallet as its routes answer it.
    base::Json walletData(const Member& member, const std::string& code, const Outside& outside) const;
    std::optional<std::string> latestOrderShare(const DemoShopper& shopper) const;
    void record(Member& member, int type, const std::string& action, long long count);
    std::string issueCaptcha(unsigned& seed);
    // Whether `typed` is the picture's code, or the picture was used up (or none was fetched); it is used up now.
    enum class Captcha { Right, Wrong, UsedUp };
    Captcha takeCaptcha(const std::string& typed);
    // The refusal of a try that was not right, as the wallet's routes answer it.
    static testing::ShopServer::Reply captchaRefusal(Captcha captcha);

    testing::ShopServer& server_;
    std::shared_ptr<DemoMembers> members_;
    DemoOwnerCheck& owners_;
    LatestOrderShare latestOrderShare_;
    mutable std::mutex mutex_;
    // By shopper id.
    std::map<std::int64_t, Member> wallets_;
    std::deque<std::string> chosenCodes_;
    std::string expectedCode_;
    // The user id of the member each invitation code handed out is.
    std::map<std::string, std::int64_t> codeOwners_;
    std::mt19937 random_;
    Clock clock_ = [] { return std::chrono::system_clock::now(); };
};
