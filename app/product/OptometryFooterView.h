#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionReusableView.h"

// The white footer of the chooser's prescription grid; the chooser puts its own button into it.
class OptometryFooterView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "OptometryFooterView";

    OptometryFooterView();
    std::string typeName() const override { return "OptometryFooterView"; }
    void p_createUI() {}
};
