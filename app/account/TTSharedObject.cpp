/*
 * Builds a text-only message aimed at the Moments timeline and hands it to the WeChat SDK,
 * returning whether the SDK accepted it, not whether it was posted.
 */
#include "app/account/TTSharedObject.h"

#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Request.h"

TTSharedObject& TTSharedObject::sharedSharedObject() {
    static TTSharedObject object;
    return object;
}

bool TTSharedObject::sendMsgToWeChatTextContent(const std::string& text) {
    sdk::wechat::SendMessageToWXReq request;
    request.bText = true;
    request.text = text;
    request.scene = sdk::wechat::Scene::Timeline;
    return sdk::wechat::Api::sendReq(request);
}
