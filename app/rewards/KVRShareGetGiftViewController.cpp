/*
 * Loads the shop's reward page for the current member and turns its command links into a share. A
 * link naming the command goes from shouldStartLoad to runShareCommand, which fills the four share
 * texts, then to loadShareImage, which settles the picture, and on to openShareSheet; the choice
 * made in the sheet ends in share. The texts, the image view and the share master are members
 * because the picture and the choice arrive later, through callbacks that hold the screen weakly.
 */
#include "app/rewards/KVRShareGetGiftViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRWebPageRules.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/rewards/KVRRewardShare.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

// A text of the command's "params"; anything else (missing, null, another kind) is none.
std::optional<std::string> shareGiftText(const base::Json* params, const char* key) {
    // A null `params` stands for a link that carried no parameter object, so the text is none just
    // as for a missing key.
    if (!params) return std::nullopt;
    const auto found = params->find(key);
    if (found == params->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

} // namespace

std::string KVRShareGetGiftViewController::pageURL() {
    std::string token;
    if (auto delegate = AppDelegate::appDelegate()) {
        // Without a delegate, a user or a token the token stays empty and the address is built all
        // the same.
        if (auto user = delegate->user<KVRUser>(); user && user->access_token) token = *user->access_token;
    }
    return KVRWebPageRules::rewardSharePageURL(APIClient::sharedClient().baseUrl(), token);
}

void KVRShareGetGiftViewController::viewDidLoad() {
    KVRRewardWebViewController::viewDidLoad();
    closeOnUserChange(*this);
    setTitle(kTitle);
    loadPage(pageURL());
    // The texts start as present but empty; the first command replaces all four, leaving none in
    // those it does not bring.
    shareTitle = shareDescription = shareURL = shareImageURL = std::string();
    // Not added to any view here: it loads and keeps the share picture, which share() reads back
    // with image().
    shareImageView = ui::ImageView::create();
}

bool KVRShareGetGiftViewController::shouldStartLoad(ui::WebView& web, const std::string& url,
                                                    ui::WebNavigationType type, bool isMainFrame) {
    // Links without the command get the decision of the three-argument overload, which the class's
    // using declaration keeps visible beside this one.
    if (url.find(kShareCommand) == std::string::npos) return shouldStartLoad(web, url, type);
    // Only the shop's own page may ask: the API server's host, in the page's main frame, over https; plain http
    // only from a shop on this machine (the demo shop), where nobody on the way can stand in for it.
    const auto apiHost = KVRWebPageRules::webHost(APIClient::sharedClient().baseUrl());
    // With no host in the API base there is nothing to compare the page with, so the command is
    // dropped.
    if (!apiHost) return false;
    const bool loopback = *apiHost == "127.0.0.1" || *apiHost == "localhost" || *apiHost == "[::1]";
    const std::vector<std::string> plainHttpHosts = loopback ? std::vector<std::string>{*apiHost}
                                                             : std::vector<std::string>{};
    if (KVRWebPageRules::mayObey(url, web.currentURL(), isMainFrame, {*apiHost}, plainHttpHosts)) runShareCommand(url);
    // A command link is not a page to open, so the web view stays where it is whether the command
    // ran or was refused.
    return false;
}

void KVRShareGetGiftViewController::runShareCommand(const std::string& url) {
    const auto argument = KVRWebPageRules::dataArgument(url);
    // Points into `argument`, so it may be used only while that local lives. It stays null when
    // the link has no data, no "params", or "params" of another kind.
    const base::Json* params = nullptr;
    if (argument) {
        const auto found = argument->find("params");
        if (found != argument->end() && found->is_object()) params = &*found;
    }
    // All four are overwritten each time, so a command without an icon does not pick up the icon
    // of an earlier one.
    shareTitle = shareGiftText(params, "title");
    shareDescription = shareGiftText(params, "description");
    shareURL = shareGiftText(params, "share_url");
    shareImageURL = shareGiftText(params, "icon");
    loadShareImage();
}

void KVRShareGetGiftViewController::loadShareImage() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    const auto placeholder = ui::Image::named(kPlaceholderImage);
    // Without a usable icon address nothing is downloaded and the callback below is not set up, so
    // this path has to take the overlay down and open the sheet itself.
    if (!shareImageURL || !KVRWebPageRules::webHost(*shareImageURL)) {
        UIViewControllerLoading::hideAllHUD(*this);
        shareImageView->setImage(placeholder);
        openShareSheet();
        return;
    }
    // The download may outlast the screen; the callback then finds the pointer empty and does
    // nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    shareImageView->setImageWithURL(*shareImageURL, placeholder, [weak, placeholder](std::shared_ptr<ui::Image> image) {
        auto self = std::dynamic_pointer_cast<KVRShareGetGiftViewController>(weak.lock());
        if (!self) return;
        UIViewControllerLoading::hideAllHUD(*self);
        // A null image means no picture came, and the placeholder takes its place before the sheet
        // opens, so that the share has something to send.
        if (!image) self->shareImageView->setImage(placeholder);
        self->openShareSheet();
    });
}

void KVRShareGetGiftViewController::openShareSheet() {
    auto me = std::dynamic_pointer_cast<KVRShareGetGiftViewController>(shared_from_this());
    std::weak_ptr<KVRShareGetGiftViewController> weak = me;
    const std::weak_ptr<KVRShareMasterDelegate> delegate = me;
    // The master of the previous sheet is handed in and the returned one kept, since share() sends
    // through it. The callback is weak so that holding it does not keep the screen alive.
    shareMaster = KVRRewardShare::openSheet(me, shareMaster, delegate, [weak](bool moments) {
        if (auto self = weak.lock()) self->share(moments);
    });
}

void KVRShareGetGiftViewController::p_circleBtnPress() { share(true); }

void KVRShareGetGiftViewController::p_friendsBtnPress() { share(false); }

void KVRShareGetGiftViewController::share(bool moments) {
    // Without a master no sheet has been opened yet, and the press does nothing. The local copy
    // below keeps the master alive through the send even if the member is replaced meanwhile.
    if (!shareMaster) return;
    auto master = shareMaster;
    KVRRewardShare::send(*master, shareTitle.value_or(""), shareDescription.value_or(""), shareImageView->image(),
                         shareURL.value_or(""), moments);
}
