#include "tools/shop-server/DemoProfile.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Utf16Text.h"
#include "platform/ui/Image.h"
#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoShopNames.h"
#include "tools/shop-server/DemoStore.h"

namespace {

// A nickname as long as the app's field takes (20 UTF-16 units), and the genders the app offers.
constexpr DemoInput::Text kProfileNickName = {"昵称", 20};
constexpr DemoInput::Number kProfileGender = {"性别", 1, 3};
// The page size a client may ask for; the shop sends at most kSharesPerPage.
constexpr DemoInput::Number kSharesPageSize = {"每页条数", 1, 1000};
constexpr long long kSharesPerPage = 50;
// How a JPEG upload is encoded again: close to how the app sends its photos.
constexpr double kJpegQuality = 0.9;

// One of a bounded number of turns, held for a scope.
template <class Semaphore>
class Turn {
public:
    explicit Turn(Semaphore& turns) : turns_(turns) { turns_.acquire(); }
    ~Turn() { turns_.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    Semaphore& turns_;
};

bool isDigits(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

DemoProfile::DemoProfile(testing::ShopServer& server, DemoStore& store, std::shared_ptr<DemoMembers> members)
    : server_(server), store_(store), members_(std::move(members)),
      pictures_("/images/", std::filesystem::path(server.options().fixtureRoot) / "images") {}

testing::ShopServer::Reply DemoProfile::answer(const base::Json& data, int code, const std::string& message,
                                               bool hasMore) const {
    return demoEnvelope(server_, data, code, message, hasMore);
}

void DemoProfile::install() {
    // A profile is a member's; the shares and uploads are their shopper's own.
    DemoOwnerCheck& owners = store_.ownerCheck();
    owners.route(
        server_, "user/update",
        [this](const testing::RecordedRequest& request, const DemoShopper& shopper) { return update(request, shopper); },
        DemoOwnerCheck::Open::ToMembers);
    installUploads("image/upload");
    owners.route(server_, "share/list", [this](const testing::RecordedRequest& request, const DemoShopper& shopper) {
        return shares(request, shopper);
    });
}

void DemoProfile::installUploads(const std::string& path) {
    // Pictures are kept for signed-in shoppers, whose reviews, after-sales, prescriptions and profiles show them. The
    // app squeezes its photos under 1 MiB when it can and sends the last try whatever its size.
    store_.ownerCheck().route(
        server_, path,
        [this](const testing::RecordedRequest& request, const DemoShopper& shopper) { return upload(request, shopper); },
        DemoOwnerCheck::Open::ToMembers, DemoShop::kPhotoBodyBytes);
}

testing::ShopServer::Reply DemoProfile::update(const testing::RecordedRequest& request, const DemoShopper& shopper) {
    base::Json changes = base::Json::object();
    if (auto nickName = request.field("nick_name")) {
        const std::string trimmed = base::trimWhitespaceAndNewlines(*nickName);
        if (trimmed.empty()) return answer(nullptr, 1002, "昵称格式不正确");
        if (auto refusal = DemoInput::nameRefusal(trimmed, kProfileNickName)) return answer(nullptr, 1002, *refusal);
        if (DemoShopNames::isShops(trimmed)) return answer(nullptr, 1002, kShopsNameText);
        changes["nick_name"] = trimmed;
    }
    if (request.field("gender")) {
        const auto gender = DemoInput::formNumber(request.form, "gender", kProfileGender);
        if (!gender) return answer(nullptr, 1003, "性别不正确");
        changes["gender"] = *gender;
    }
    if (auto birthday = request.field("birthday")) {
        if (!isDigits(*birthday, 8)) return answer(nullptr, 1004, "生日格式不正确");
        changes["birthday"] = *birthday;
    }
    if (auto avatar = request.field("avatar")) {
        if (!ownsPicture(shopper.id(), *avatar)) return answer(nullptr, 1005, "头像地址不正确");
        changes["headimgurl"] = *avatar;
    }
    if (changes.empty()) return answer(nullptr, 1006, "没有要修改的资料");
    const auto member = members_->update(shopper.id(), changes);
    if (!member) return answer(nullptr, DemoOwnerCheck::kRefused, DemoOwnerCheck::kSignInFirst);
    return answer(*member, 1, "修改成功");
}

testing::ShopServer::Reply DemoProfile::upload(const testing::RecordedRequest& request, const DemoShopper& shopper) {
    if (request.files.empty() || request.files.front().bytes.empty()) return answer(nullptr, 1011, "请选择图片");
    const std::string& sent = request.files.front().bytes;
    const bool jpeg = sent.starts_with("\xFF\xD8");
    const bool png = sent.starts_with("\x89PNG");
    if (!jpeg && !png) return answer(nullptr, 1012, kNotAPictureText);
    std::optional<std::string> encoded;
    {
        // Decoded and encoded again in the format its first bytes claim (JPEG or PNG, as base::Bitmap reads them):
        // only the picture is kept, turned upright as its EXIF orientation says.
        const Turn turn(decoding_);
        const auto picture = ui::Image::fromData(sent);
        if (picture) encoded = jpeg ? picture->jpegData(kJpegQuality) : picture->pngData();
    }
    if (!encoded) return answer(nullptr, 1012, kNotAPictureText);
    return keep(shopper, *encoded, jpeg);
}

testing::ShopServer::Reply DemoProfile::keep(const DemoShopper& shopper, const std::string& bytes, bool jpeg) {
    // The upload the shopper's profile shows as the avatar stays while the profile names it.
    const auto member = shopper.isMember() ? members_->current(shopper.id()) : std::nullopt;
    const std::string avatar = member ? member->value("headimgurl", "") : std::string();
    const std::string path = std::string(kUploadsPath) + demoSecretName() + (jpeg ? ".jpg" : ".png");
    std::lock_guard lock(mutex_);
    std::deque<Upload>& own = kept_[shopper.id()];
    // Of the shopper's own uploads, those that make room for this one: the oldest first, never the avatar.
    std::size_t ownBytes = bytes.size();
    for (const auto& kept : own) ownBytes += kept.bytes;
    std::size_t ownCount = own.size() + 1;
    std::vector<std::size_t> dropped;
    std::size_t droppedBytes = 0;
    for (std::size_t at = 0; at < own.size() && (ownCount > kMaxUploads || ownBytes > kMaxUploadBytes); ++at) {
        if (!avatar.empty() && avatar.ends_with(own[at].path)) continue;
        dropped.push_back(at);
        droppedBytes += own[at].bytes;
        ownBytes -= own[at].bytes;
        --ownCount;
    }
    // Encoded again, a picture may be larger than the body it came in: one the shopper's space cannot hold even so is
    // refused, and nothing is dropped for it.
    if (ownBytes > kMaxUploadBytes) return answer(nullptr, 1013, kPictureTooLargeText);
    if (keptBytes_ - droppedBytes + bytes.size() > kMaxShopUploadBytes) return answer(nullptr, 1013, kStoreFullText);
    for (auto at = dropped.rbegin(); at != dropped.rend(); ++at) {
        server_.removeExternal(own[*at].path);
        own.erase(own.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    keptBytes_ -= droppedBytes;
    const std::string type = jpeg ? "image/jpeg" : "image/png";
    // Kept once and sent from there to every client that asks, however many ask at once.
    auto kept = std::make_shared<const std::string>(bytes);
    server_.onExternal(path, [kept = std::move(kept), type](const testing::RecordedRequest&) {
        return testing::ShopServer::shared(kept, type);
    });
    own.push_back({path, bytes.size()});
    keptBytes_ += bytes.size();
    const std::string url = "{{base}}" + path;
    return answer({{"url", url}, {"thumb", url}, {"image_url", url}});
}

bool DemoProfile::holds(std::int64_t userId, const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto own = kept_.find(userId);
    return own != kept_.end() &&
           std::any_of(own->second.begin(), own->second.end(), [&path](const Upload& kept) { return kept.path == path; });
}

std::optional<std::string> DemoProfile::uploadPath(const std::string& url, const std::string& root) {
    if (DemoInput::textRefusal(url, DemoInput::kPictureUrl) || !url.starts_with(root + kUploadsPath)) return std::nullopt;
    return url.substr(root.size());
}

bool DemoProfile::ownsPicture(std::int64_t userId, const std::string& url) {
    const std::string root = server_.rootUrl();
    if (const auto upload = uploadPath(url, root)) return holds(userId, *upload);
    return !DemoInput::textRefusal(url, DemoInput::kPictureUrl) && url.starts_with(root + "/") &&
           pictures_.serves(url.substr(root.size()));
}

testing::ShopServer::Reply DemoProfile::shares(const testing::RecordedRequest& request,
                                               const DemoShopper& shopper) const {
    // The seed's shares are the demo number's member's; every other shopper has shared nothing yet.
    if (shopper != store_.ownerCheck().member()) return answer(base::Json::array());
    std::ifstream file(std::filesystem::path(server_.options().fixtureRoot) / "share" / "list.json", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    base::Json seed = base::Json::parse(text.str(), nullptr, false);
    demoShiftMoments(seed, {"create_time"}, store_.seedAge(seed));
    const base::Json* all = seed.is_object() ? base::objectForKeyNotNull(seed, "data") : nullptr;
    if (!all || !all->is_array()) return answer(base::Json::array());

    const auto lastId = DemoInput::formNumber(request.form, "last_id", DemoInput::kId, 0);
    const auto asked = DemoInput::formNumber(request.form, "page_size", kSharesPageSize, 20);
    if (!lastId || !asked) return answer(nullptr, 1007, lastId ? DemoInput::numberRefusal(kSharesPageSize) : "分享不存在");
    const long long pageSize = std::min<long long>(*asked, kSharesPerPage);
    std::size_t start = 0;
    if (*lastId != 0) {
        start = all->size();
        for (std::size_t index = 0; index < all->size(); ++index) {
            if ((*all)[index].value("share_id", 0LL) == *lastId) start = index + 1;
        }
    }
    base::Json page = base::Json::array();
    std::size_t index = start;
    for (; index < all->size() && static_cast<long long>(page.size()) < pageSize; ++index) page.push_back((*all)[index]);
    return answer(page, 1, "", index < all->size());
}
