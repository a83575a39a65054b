#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the product tables: the chosen colour, the chosen lens (or the notice that none fits), the chosen
// prescription (or the hint to add one) and the service tags. The tables make a new cell per row, call `initUI`
// and then exactly one of the style setters.
class detailCell : public ui::TableViewCell {
public:
    // Tag of the container that holds the service tags (replaced on every `setTagArray`).
    static constexpr int kTagContainerTag = 2002;
    static constexpr double kRowHeight = 44;
    static constexpr double kTagContainerHeight = 54;
    static constexpr std::size_t kMaxVisibleTags = 3;

    detailCell();
    static std::shared_ptr<detailCell> create();
    std::string typeName() const override { return "detailCell"; }

    // Builds the three labels and the line, all hidden; turns the selection highlight off.
    void initUI();

    // Colour row: "已选择", the name in quotes, "可选择其他", the line at 43 and a disclosure arrow.
    void setUIStyleSelectColor(const std::string& colorName);
    // Lens row: with fitting allowed "已选择", the lens name in quotes and "去升级"; without, only the notice
    // "此款眼镜不可配近视镜片". Both with the line at 43 and a disclosure arrow.
    void setUIStyleSelectGlass(bool fittable, const std::string& lensName);
    // Prescription row: a name shows it like the colour row, without the line; no name shows the two-line hint
    // to add a prescription. Both with a disclosure arrow.
    void setUIStyleSelectOptometry(const std::optional<std::string>& optometryName);
    // Service-tag row: "服务", the line at 53, no arrow, and at most the first three tags. No list adds no tag
    // container; an empty list adds an empty one.
    void setUIStyleTag(const std::optional<std::vector<std::string>>& tags);

    // Lays out the tags in a fresh container (tag 2002), replacing the previous one. Nothing without a list.
    void setTagArray(const std::optional<std::vector<std::string>>& tags);
    // One tag: the check image at the left and the text beside it, half the container wide and 25 high.
    std::shared_ptr<ui::View> getTagViewByTagName(const std::string& tagName) const;

    // The tag texts of a detail object's "guarantee" list: nothing when the list is missing or not a list;
    // entries that are not texts are skipped, so they never show as a null marker.
    static std::optional<std::vector<std::string>> tagsFromGuarantee(const base::Json& detail);

    const std::shared_ptr<ui::Label>& leftLable() const { return leftLable_; }
    const std::shared_ptr<ui::Label>& nameLable() const { return nameLable_; }
    const std::shared_ptr<ui::Label>& rightLable() const { return rightLable_; }
    const std::shared_ptr<ui::View>& lineView() const { return lineView_; }
    // The two hint labels of the no-prescription style (nullptr in every other style).
    const std::shared_ptr<ui::Label>& noOptometryLable() const { return noOptometryLable_; }
    const std::shared_ptr<ui::Label>& noOptometryNoteLable() const { return noOptometryNoteLable_; }

private:
    // Shows the left label at its normal width with the text, and hides the no-prescription hint.
    void resetLeftLabel(const std::string& text);
    void showQuotedName(const std::string& name);

    std::shared_ptr<ui::Label> leftLable_;
    std::shared_ptr<ui::Label> rightLable_;
    std::shared_ptr<ui::Label> nameLable_;
    std::shared_ptr<ui::View> lineView_;
    std::shared_ptr<ui::Label> noOptometryLable_;
    std::shared_ptr<ui::Label> noOptometryNoteLable_;
    double tagContainerWidth_ = 0;
};
