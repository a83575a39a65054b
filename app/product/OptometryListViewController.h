#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/api/records/KVROptometry.h"
#include "app/kit/TTBaseTableViewController.h"

// The prescription list (storyboard "OptometryList", identifier "OptometryListViewController"). In select mode
// (delete buttons hidden, a selection block set) a tap on a card hands that record to the block just before the
// list pops; leaving with back calls nothing. The default prescription lives in KVRDefaultOptometryStore.
class OptometryListViewController : public TTBaseTableViewController {
public:
    static constexpr const char* kStoryboardName = "OptometryList";
    static constexpr const char* kIdentifier = "OptometryListViewController";
    using SelectBlock = std::function<void(const std::shared_ptr<KVROptometry>& optometry)>;

    std::string typeName() const override { return "OptometryListViewController"; }

    void setHideDeleteButton(bool hide) { hideDeleteButton_ = hide; }
    bool hideDeleteButton() const { return hideDeleteButton_; }
    void selectOptometryBlock(SelectBlock block) { OptometrySelectBlock = std::move(block); }

    static std::shared_ptr<KVROptometry> defaultOptometry() { return KVRDefaultOptometryStore::defaultOptometry(); }

    SelectBlock OptometrySelectBlock;

private:
    bool hideDeleteButton_ = false;
};
