#include "app/reviews/CommentDetailCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/reviews/StartLevelView.h"
#include "app/kit/DateHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

double screenWidth() { return ui::Screen::main().size().width; }
// Photos stand three to a row between 10-point margins with 10-point gaps.
double photoSide() { return (screenWidth() - 50) / 3; }

} // namespace

CommentDetailCell::CommentDetailCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<CommentDetailCell> CommentDetailCell::create(ui::TableViewCellStyle style,
                                                             std::string reuseIdentifier) {
    auto cell = std::make_shared<CommentDetailCell>(style, std::move(reuseIdentifier));
    cell->initUI();
    return cell;
}

void CommentDetailCell::initUI() {
    if (headImageView_) return; // built once
    double width = screenWidth();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    headImageView_ = ui::ImageView::create({10, 10, 30, 30});
    headImageView_->setCornerRadius(15);
    headImageView_->setClipsToBounds(true);
    content->addSubview(headImageView_);

    userNameLable_ = ui::Label::create({50, 10, width - 60, 30});
    userNameLable_->setFont(ui::Font::systemFont(14));
    userNameLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    content->addSubview(userNameLable_);

    starView_ = StartLevelView::create();
    starView_->startLevelEnable(false);
    starView_->setStartLevelCount(5);
    auto starFrame = starView_->frame();
    starFrame.origin = {10, 45};
    starFrame.size.height = std::min(starFrame.height(), 25.0);
    starView_->setFrame(starFrame);
    content->addSubview(starView_);

    contentLable_ = ui::Label::create({10, 75, width - 20, 40});
    contentLable_->setFont(ui::Font::systemFont(13));
    contentLable_->setNumberOfLines(2);
    content->addSubview(contentLable_);

    timeLable_ = ui::Label::create({10, 117, width - 20, 20});
    timeLable_->setFont(ui::Font::systemFont(12));
    timeLable_->setTextColor(ui::Color::fromRGB255(189, 189, 189));
    content->addSubview(timeLable_);

    double side = photoSide();
    for (std::size_t i = 0; i < kMaxPhotos; ++i) {
        double column = static_cast<double>(i % 3);
        double row = static_cast<double>(i / 3);
        auto photo = ui::ImageView::create({10 + column * (side + 10), kBaseHeight + row * (side + 10), side, side});
        photo->setContentMode(ui::ContentMode::ScaleAspectFill);
        photo->setClipsToBounds(true);
        photo->setHidden(true);
        content->addSubview(photo);
        photoViews_.push_back(photo);
    }

    lessView_ = ui::View::create({0, 0, width, kBaseHeight});
    lessView_->setBackgroundColor(ui::Color::white());
    auto lessLable = ui::Label::create({0, 0, width, kBaseHeight});
    lessLable->setFont(ui::Font::systemFont(14));
    lessLable->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    lessLable->setTextAlignment(ui::TextAlignment::Center);
    lessLable->setText("暂无评价");
    lessView_->addSubview(lessLable);
    lessView_->setHidden(true);
    content->addSubview(lessView_);
}

void CommentDetailCell::loadDataWith(const base::Json& review) {
    initUI();
    userNameLable_->setText(api::readScalarText(review, "user_name").value_or(""));
    contentLable_->setText(api::readScalarText(review, "comment_content").value_or(""));
    const base::Json* created = base::objectForKeyNotNull(review, "comment_createtime");
    timeLable_->setText(created ? DateHelp::getFormateDate(*created) : std::string());
    starView_->setStartLevelCount(api::readInteger(review, "rate"));

    auto placeholder = ui::Image::named("placeholder");
    auto head = api::readScalarText(review, "user_headImage");
    if (head && !head->empty()) {
        headImageView_->setImageWithURL(*head, placeholder);
    } else {
        headImageView_->setImage(placeholder);
    }
    auto photos = photoUrls(review);
    for (std::size_t i = 0; i < photoViews_.size(); ++i) {
        bool shown = i < photos.size();
        photoViews_[i]->setHidden(!shown);
        if (shown) {
            photoViews_[i]->setImageWithURL(photos[i], placeholder);
        } else {
            photoViews_[i]->cancelImageLoad();
            photoViews_[i]->setImage(nullptr);
        }
    }
}

void CommentDetailCell::loadDataLessStyle() {
    initUI();
    lessView_->setHidden(false);
    setNeedsLayout();
}

void CommentDetailCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (!lessView_) return;
    lessView_->setFrame({0, 0, std::max(bounds().width(), 0.0), std::max(kBaseHeight, bounds().height())});
    for (const auto& part : lessView_->subviews()) part->setFrame(lessView_->bounds());
}

void CommentDetailCell::loadDataLessStyleHidden() {
    initUI();
    lessView_->setHidden(true);
}

double CommentDetailCell::CommentDetailCellHeightWithDict(const base::Json& review) {
    std::size_t count = photoUrls(review).size();
    if (count == 0) return kBaseHeight;
    if (count <= 3) return kBaseHeight + photoSide() + 30;
    return kBaseHeight + 2 * photoSide() + 30 + 10;
}

std::vector<std::string> CommentDetailCell::photoUrls(const base::Json& review) {
    std::vector<std::string> urls;
    const base::Json* list = api::arrayForKey(review, "image_urls");
    if (!list) return urls;
    for (const auto& entry : *list) {
        if (entry.is_string()) {
            urls.push_back(entry.get<std::string>());
        } else if (auto url = api::readScalarText(entry, "url")) {
            urls.push_back(*url);
        }
    }
    return urls;
}
