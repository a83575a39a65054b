#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class Label;

// Short texts shown as rounded, outlined tags that flow left to right and wrap onto new lines within the view's
// width. A tag wider than a whole line is cut to the line. `sizeThatFits` gives the height the tags need.
class TagCloudView : public View {
public:
    static constexpr double kDefaultFontSize = 12;
    // Room left and right of a tag's text, the tag height, and the gaps between tags and between lines.
    static constexpr double kTagPadding = 8;
    static constexpr double kTagHeight = 22;
    static constexpr double kTagSpacing = 8;
    static constexpr double kLineSpacing = 8;

    explicit TagCloudView(const Rect& frame = {});
    static std::shared_ptr<TagCloudView> create(const Rect& frame = {});
    std::string typeName() const override { return "TagCloudView"; }

    void setTags(std::vector<std::string> tags);
    const std::vector<std::string>& tags() const { return tags_; }
    // One label per tag, in order.
    const std::vector<std::shared_ptr<Label>>& tagLabels() const { return labels_; }

    const Font& tagFont() const { return font_; }
    void setTagFont(const Font& font);
    void setTagTextColor(const Color& color);
    void setTagBorderColor(const Color& color);
    void setTagBackgroundColor(const Color& color);

    // `size.width` (the view's own width when not positive) and the height of the lines the tags fill; no tags
    // need no height.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    // The tags' frames for a width, and the height they use.
    std::vector<Rect> tagFrames(double width, double& usedHeight) const;
    void styleLabel(Label& label) const;

    std::vector<std::string> tags_;
    std::vector<std::shared_ptr<Label>> labels_;
    Font font_ = Font::systemFont(kDefaultFontSize);
    Color textColor_ = Color::fromRGB255(134, 134, 134);
    Color borderColor_ = Color::fromRGB255(209, 210, 211);
    Color tagBackgroundColor_ = Color::white();
};

} // namespace ui
