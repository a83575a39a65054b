#pragma once

#include <string>

// Told when a review has been posted and the review screen has closed.
class addCommentDelegate {
public:
    virtual ~addCommentDelegate() = default;
    virtual void addCommentFinishedWithProId(const std::string&) {}
};
