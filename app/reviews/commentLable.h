#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"

// A label for a review text whose first four characters (the "用户评论" prefix) are red, set in the 14-point system
// font and wrapped at any character.
class commentLable : public ui::Label {
public:
    explicit commentLable(std::string str);
    static std::shared_ptr<commentLable> initWithStr(std::string str);
    std::string typeName() const override { return "commentLable"; }

    const std::string& str() const { return str_; }
    void setStr(std::string str);

private:
    std::string str_;
};
