#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/api/records/KVROptometry.h"
#include "app/kit/TTBaseTableViewController.h"

// The user's prescriptions (storyboard "OptometryList", identifier "OptometryListViewController"). Select mode
// (the glasses page: setHideDeleteButton(true) and a select block) hides delete, and a tap on a card hands the
// record back and pops the list. The class also fronts the app-wide default prescription store.
class OptometryListViewController : public TTBaseTableViewController {
public:
    static constexpr const char* kStoryboardName = "OptometryList";
    static constexpr const char* kIdentifier = "OptometryListViewController";
    using SelectBlock = std::function<void(std::shared_ptr<KVROptometry> optometry)>;

    std::string typeName() const override { return "OptometryListViewController"; }

    static std::filesystem::path getTheDefaultOptometryPath() { return KVRDefaultOptometryStore::getTheDefaultOptometryPath(); }
    static std::shared_ptr<KVROptometry> defaultOptometry() { return KVRDefaultOptometryStore::defaultOptometry(); }
    static bool storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry) {
        return KVRDefaultOptometryStore::storeDefaultOptometry(optometry);
    }

    bool hideDeleteButton() const { return hideDeleteButton_; }
    void setHideDeleteButton(bool hide) { hideDeleteButton_ = hide; }
    void selectOptometryBlock(SelectBlock block) { optometrySelectBlock_ = std::move(block); }

private:
    bool hideDeleteButton_ = false;
    SelectBlock optometrySelectBlock_;
};
