#pragma once

#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/View.h"

class KVRCustomBtn;

// The bar floating over the top of the home screen: filter on the left, a search field-like button in the middle,
// messages on the right. It has no background of its own (the home screen tints it) and keeps the message
// picture in step with the chat's unread state on every message-state notification.
class KVRHomeTopView : public ui::View {
public:
    static constexpr double kHeight = 64;
    static constexpr const char* kFilterTitle = "筛选";
    static constexpr const char* kSearchTitle = "搜索商品 名称";
    static constexpr const char* kMessageTitle = "消息";
    static constexpr const char* kMessageImage = "homeMessage";
    static constexpr const char* kUnreadImage = "messagehas";

    KVRHomeTopView();
    static std::shared_ptr<KVRHomeTopView> create();
    std::string typeName() const override { return "KVRHomeTopView"; }

    void loadMessageImage();
    static bool hasMessage();
    // The picture the message button shows now ("homeMessage" or "messagehas").
    const std::string& messageImageName() const { return messageImageName_; }

    const std::shared_ptr<KVRCustomBtn>& filterBtn() const { return filterBtn_; }
    const std::shared_ptr<KVRCustomBtn>& searchBtn() const { return searchBtn_; }
    const std::shared_ptr<KVRCustomBtn>& messageBtn() const { return messageBtn_; }

private:
    void initUI();
    void setMessageImage(const std::string& name);

    std::shared_ptr<KVRCustomBtn> filterBtn_;
    std::shared_ptr<KVRCustomBtn> searchBtn_;
    std::shared_ptr<KVRCustomBtn> messageBtn_;
    std::string messageImageName_;
    base::ObserverToken messageObserver_;
};
