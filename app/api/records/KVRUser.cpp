/*
 * Moves a user between the reply dictionary, the record and the keyed archive. userWithDict covers
 * what the server sends; encode and decode cover the same fields plus the sign-in flag. A key
 * changed in one archive method has to change in the other too, or the stored value is no longer
 * found when the user is restored.
 */
#include "app/api/records/KVRUser.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRUser> KVRUser::userWithDict(const base::Json& dict) {
    auto user = std::make_shared<KVRUser>();
    if (!dict.is_object()) {
        return user;
    }
    user->userID = api::readInteger(dict, "user_id");
    user->access_token = api::readText(dict, "access_token");
    user->nickName = api::readText(dict, "nick_name");
    user->headImageUrl = api::readText(dict, "headimgurl");
    // A birthday sent as the number 19900101 becomes the text "19900101"; a text passes unchanged.
    user->birthday = api::readText(dict, "birthday");
    user->gender = api::readInteger(dict, "gender");
    user->device_id = api::readText(dict, "device_id");
    user->mobile = api::readText(dict, "mobile");
    user->status = api::readInteger(dict, "status");
    user->type = api::readInteger(dict, "type");
    user->userIMID = api::readText(dict, "user_im_id");
    user->userIMPassword = api::readText(dict, "user_im_password");
    user->weixin_unionid = api::readText(dict, "weixin_unionid");
    user->weixin_openid = api::readText(dict, "weixin_openid");
    return user;
}

void KVRUser::encode(base::Coder& coder) const {
    // The archive key has a capital I, unlike the wire key "user_id", and decode looks for this
    // spelling.
    coder.encodeInt64("user_Id", userID);
    api::encodeText(coder, "access_token", access_token);
    api::encodeText(coder, "nick_name", nickName);
    api::encodeText(coder, "headimgurl", headImageUrl);
    api::encodeText(coder, "birthday", birthday);
    coder.encodeInt64("gender", gender);
    api::encodeText(coder, "device_id", device_id);
    api::encodeText(coder, "mobile", mobile);
    coder.encodeInt64("status", status);
    coder.encodeInt64("type", type);
    api::encodeText(coder, "user_im_id", userIMID);
    api::encodeText(coder, "user_im_password", userIMPassword);
    // userWithDict does not supply this flag, so the archive is what carries it over to a restored
    // user.
    coder.encodeBool("is_login", isLogin);
    api::encodeText(coder, "weixin_openid", weixin_openid);
    api::encodeText(coder, "weixin_unionid", weixin_unionid);
}

// Texts come back through api::decodeText, so a field that was unset before archiving stays
// distinct from an empty one.
void KVRUser::decode(const base::Coder& coder) {
    userID = coder.decodeInt64("user_Id");
    access_token = api::decodeText(coder, "access_token");
    nickName = api::decodeText(coder, "nick_name");
    headImageUrl = api::decodeText(coder, "headimgurl");
    birthday = api::decodeText(coder, "birthday");
    gender = coder.decodeInt64("gender");
    device_id = api::decodeText(coder, "device_id");
    mobile = api::decodeText(coder, "mobile");
    status = coder.decodeInt64("status");
    type = coder.decodeInt64("type");
    userIMID = api::decodeText(coder, "user_im_id");
    userIMPassword = api::decodeText(coder, "user_im_password");
    isLogin = coder.decodeBool("is_login");
    weixin_openid = api::decodeText(coder, "weixin_openid");
    weixin_unionid = api::decodeText(coder, "weixin_unionid");
}
