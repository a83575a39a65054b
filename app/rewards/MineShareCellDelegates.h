#pragma once

#include <memory>

class KVRShareItem;
class MineTrySingleShareTableViewCell;
class MineTryFourShareTableViewCell;

// What the try-on share row tells the share list: a product of the share was tapped.
class MineTrySingleShareTableViewCellDelegate {
public:
    virtual ~MineTrySingleShareTableViewCellDelegate() = default;
    virtual void mineTrySingleShareTableViewCell(MineTrySingleShareTableViewCell& cell,
                                                 const std::shared_ptr<KVRShareItem>& item) = 0;
};

// What the four-product share row tells the share list: a product was tapped, or the votes should unfold.
class MineTryFourShareTableViewCellDelegate {
public:
    virtual ~MineTryFourShareTableViewCellDelegate() = default;
    virtual void mineTryFourShareTableViewCell(MineTryFourShareTableViewCell& cell,
                                               const std::shared_ptr<KVRShareItem>& item) = 0;
    virtual void showVoteDetailWithMineTryFourShareTableViewCell(MineTryFourShareTableViewCell& cell) = 0;
};
