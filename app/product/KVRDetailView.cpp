/*
 * Shows one product as a table and turns taps and pulls into delegate calls. `create` builds the
 * header and footer, then sets the start values. Later the product dictionary and the comment list
 * arrive separately, in either order, and whichever comes second fills the footer. The rows are
 * built on request from the stored dictionary and choice names, so a changed name needs a row
 * reload to show. `currentImageUrls_` is shared by the carousel and the full-screen viewer, and
 * must change together with the carousel's pictures.
 */
#include "app/product/KVRDetailView.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/product/detailCell.h"
#include "app/product/detailCommentView.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/base/Format.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

using Geometry = UIViewDDAddition;

const ui::Color kFaintLineColor = ui::Color::fromRGB255(134, 134, 134, 0.5);
const ui::Color kPriceColor = ui::Color::fromRGB255(253, 98, 98);

// The one-decimal text of an amount, exact to the fen ("199.0", "99.55"); absent or not an amount: "0.0".
std::string amountText(const base::Json& dict, std::string_view key) {
    return KVRMoney::fromJsonOrZero(base::objectForKeyNotNull(dict, key)).oneDecimalText();
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double fontSize, const ui::Color& color,
                                     const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

} // namespace

// The 113 taken off must agree with the height the panel container gives itself, or the table's
// bottom edge and the page's would differ.
KVRDetailView::KVRDetailView()
    : ui::TableView({0, 0, ui::Screen::main().size().width, ui::Screen::main().size().height - 44 - 20 - 49},
                    ui::TableViewStyle::Plain) {}

KVRDetailView::~KVRDetailView() = default;

std::shared_ptr<KVRDetailView> KVRDetailView::create() {
    auto view = std::make_shared<KVRDetailView>();
    // `initUI` must come first: `loadData` clears the carousel that it creates.
    view->initUI();
    view->loadData();
    return view;
}

void KVRDetailView::initUI() {
    // `shared_from_this` needs an owning shared_ptr, which is why this is not done in the
    // constructor.
    auto self = std::static_pointer_cast<KVRDetailView>(shared_from_this());
    setDataSource(self);
    setDelegate(self);
    setBackgroundColor(ui::Color::white());
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    const double W = ui::Screen::main().size().width;
    auto header = ui::View::create({0, 0, W, 0});

    headTop_ = ui::ImageCarouselView::create({0, 0, W, W});
    headTop_->setPageDotSize({4, 4});
    headTop_->setCurrentPageDotColor(kPriceColor);
    headTop_->setPlaceholderImage(ui::Image::named(kPlaceholderImageName));
    headTop_->setAutoScroll(false);
    // The view owns the carousel and the carousel owns this handler, so a strong capture would
    // keep both alive for good.
    std::weak_ptr<KVRDetailView> weakSelf = self;
    headTop_->setTapHandler([weakSelf](int index) {
        if (auto strong = weakSelf.lock()) strong->openImageViewer(index);
    });
    header->addSubview(headTop_);

    // The header is laid out from this button: divider and title take their places from it, and
    // the prices from the title. With W 375 the button starts at x 325, the divider at 324, and
    // the title runs from 10 to 324.
    productShareBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{W - 50, Geometry::bottom(*headTop_), 50, 50});
    productShareBtn_->setImage(ui::Image::named("productShare.png"), "分享", ui::ControlState::Normal);
    header->addSubview(productShareBtn_);

    auto divider = ui::View::create({0, 0, 1, 25});
    divider->setBackgroundColor(kFaintLineColor);
    Geometry::setRight(*divider, Geometry::left(*productShareBtn_));
    Geometry::setCenterY(*divider, Geometry::centerY(*productShareBtn_));
    header->addSubview(divider);

    // The zero y is provisional; the centring below sets it. Zero lines means no line limit, so a
    // long name wraps within the 50 high label.
    tittleLable_ = makeLabel({10, 0, Geometry::left(*divider) - 10, 50}, 14, ui::Color::black(), "");
    tittleLable_->setNumberOfLines(0);
    Geometry::setCenterY(*tittleLable_, Geometry::centerY(*productShareBtn_));
    header->addSubview(tittleLable_);

    price_ = makeLabel({Geometry::left(*tittleLable_), Geometry::bottom(*tittleLable_), 100, 50}, 24, kPriceColor,
                       "¥: ");
    header->addSubview(price_);

    // Its bottom sits 8 above the big price's bottom. With W 375 the price spans y 425 to 475, so
    // this label spans 442 to 467.
    discountPrice_ = makeLabel({Geometry::right(*price_), 0, 50, 25}, 12, ui::Color::gray(), "¥: ");
    Geometry::setBottom(*discountPrice_, Geometry::bottom(*price_) - 8);
    header->addSubview(discountPrice_);

    discountLine_ = ui::View::create({Geometry::left(*discountPrice_), 0, Geometry::width(*discountPrice_), 1});
    discountLine_->setBackgroundColor(kFaintLineColor);
    Geometry::setCenterY(*discountLine_, discountLineCenterY(*discountPrice_));
    header->addSubview(discountLine_);

    discountDesc_ = makeLabel({Geometry::right(*discountPrice_), 0, 90, 25}, 14, ui::Color::white(), "");
    discountDesc_->setTextAlignment(ui::TextAlignment::Center);
    discountDesc_->setBackgroundColor(ui::Color::fromRGB255(0, 187, 136));
    // Half of the height 25 gives a radius of 12.5 and so a pill shape; clipping keeps the
    // background inside it.
    discountDesc_->setCornerRadius(Geometry::height(*discountDesc_) / 2);
    discountDesc_->setClipsToBounds(true);
    Geometry::setCenterY(*discountDesc_, Geometry::centerY(*discountPrice_));
    header->addSubview(discountDesc_);

    // The fee takes whatever width is left in the row: with W 375 the badge ends at 250, leaving
    // 125.
    deliveryFee_ = makeLabel({Geometry::right(*discountDesc_), 0, W - Geometry::right(*discountDesc_), 25}, 12,
                             ui::Color::gray(), "");
    deliveryFee_->setTextAlignment(ui::TextAlignment::Center);
    Geometry::setCenterY(*deliveryFee_, Geometry::centerY(*discountDesc_));
    header->addSubview(deliveryFee_);

    auto bottomLine = ui::View::create({10, Geometry::bottom(*price_) + 5, W - 20, 1});
    bottomLine->setBackgroundColor(kFaintLineColor);
    header->addSubview(bottomLine);

    // The header began with height 0 and gets its real one only now that the last line is placed,
    // 481 for W 375. This has to precede handing it to the table.
    Geometry::setHeight(*header, Geometry::bottom(*bottomLine));
    setTableHeaderView(header);

    footerView_ = detailCommentView::create();
    setTableFooterView(footerView_);
}

// Virtual so that a subclass can move the strike line; `initUI` asks for it once, while laying out
// the header.
double KVRDetailView::discountLineCenterY(const ui::Label& discountPrice) const {
    return Geometry::centerY(discountPrice);
}

void KVRDetailView::loadData() {
    dict_.reset();
    commentArr_.reset();
    defaultColorId_ = std::string();
    defaultColorName_ = std::string();
    defaultLensName_ = std::string();
    // Unlike the names above, the prescription becomes absent rather than empty, and `cellForRow`
    // passes that absence on to the cell.
    defaultOptometryName_.reset();
    currentImageUrls_.clear();
    headTop_->setImageURLs({});
}

void KVRDetailView::setFooterView(std::shared_ptr<detailCommentView> footer) {
    // The new footer is not filled here. It must not be null when `fillFooter` next runs, since
    // that writes straight into it.
    footerView_ = std::move(footer);
    setTableFooterView(footerView_);
}

void KVRDetailView::detailViewReloadData(const base::Json& dict) {
    // The dictionary is copied, so later changes by the caller do not reach the view. It and the
    // colour id must be stored before `getImageUrlArray`, which reads both. The colour and lens
    // names set earlier by the page are replaced by the product's defaults.
    dict_ = std::make_shared<const base::Json>(dict);
    defaultColorId_ = api::readScalarText(dict, "default_color_id");
    defaultColorName_ = api::readScalarText(dict, "default_color_name");
    defaultLensName_ = api::readScalarText(dict, "default_lens_name");
    currentImageUrls_ = getImageUrlArray().value_or(std::vector<std::string>{});
    headTop_->setImageURLs(currentImageUrls_);
    tittleLable_->setText(api::readScalarText(dict, "name").value_or(""));
    fillPrices();
    if (commentArr_) fillFooter();
    reloadData();
}

void KVRDetailView::detailViewReloadData(const KVRGlassDetailObj& detail) {
    // A record without a dictionary goes through the same path as an empty object, so the previous
    // product's name and pictures are cleared.
    detailViewReloadData(detail.dict ? *detail.dict : base::Json::object());
}

void KVRDetailView::detailViewReloadCommentData(const base::Json& commentArr) {
    commentArr_ = std::make_shared<const base::Json>(commentArr);
    if (dict_) fillFooter();
}

void KVRDetailView::setDefaultColorId(const std::optional<std::string>& colorId) {
    // Only the pictures follow the new id; the colour row's text is set separately. An absent id
    // empties the carousel.
    defaultColorId_ = colorId;
    currentImageUrls_ = getImageUrlArray().value_or(std::vector<std::string>{});
    headTop_->setImageURLs(currentImageUrls_);
}

// Absent means no product yet; an empty list means a product without a usable picture for this
// colour.
std::optional<std::vector<std::string>> KVRDetailView::getImageUrlArray() const {
    if (!dict_) return std::nullopt;
    std::vector<std::string> urls;
    if (!dict_->is_object() || !defaultColorId_) return urls;
    auto images = dict_->find("images");
    if (images == dict_->end() || !images->is_array()) return urls;
    for (const auto& image : *images) {
        // The key is spelled this way in the data that is read. An entry without an id never
        // matches, because the chosen one is known to be set here. For ids 7, 8, 7 and choice 7,
        // the first and third URLs are returned in that order.
        if (api::readScalarText(image, "corlor_id") != defaultColorId_) continue;
        // An entry without a URL text has no picture to show.
        const base::Json* url = base::objectForKeyNotNull(image, "url");
        if (url && url->is_string()) urls.push_back(url->get<std::string>());
    }
    return urls;
}

bool KVRDetailView::whetherCanMatchTheOpticalLenses() const {
    return dict_ && whetherCanMatchTheOpticalLenses(*dict_);
}

bool KVRDetailView::whetherCanMatchTheOpticalLenses(const base::Json& dict) {
    if (!dict.is_object()) return false;
    auto properties = dict.find("property");
    if (properties == dict.end() || !properties->is_array()) return false;
    for (const auto& property : *properties) {
        if (api::readScalarText(property, "name") != std::optional<std::string>(kFittingPropertyName)) continue;
        // Returning here makes the first entry of that name final: if its value differs or is
        // missing the answer is false, even when a later entry would allow lenses.
        return api::readScalarText(property, "value") == std::optional<std::string>(kFittingPropertyValue);
    }
    return false;
}

// Requires `dict_` to be set; the caller stores it first.
void KVRDetailView::fillPrices() {
    const base::Json& dict = *dict_;
    // In an activity the big label shows the reduced price and the small struck one the normal
    // price. With price 199 and discount_price 99.55 they read "¥: 99.55" and "¥: 199.0".
    if (api::readInteger(dict, "activity_id") != 0) {
        const base::Json* found = base::objectForKeyNotNull(dict, "discount");
        const base::Json discount = found ? *found : base::Json();
        discountDesc_->setText(api::readScalarText(discount, "discount_desc").value_or(""));
        discountPrice_->setText(base::format("¥: %@", amountText(dict, "price")));
        price_->setText(base::format("¥: %@", amountText(discount, "discount_price")));
        discountDesc_->setHidden(false);
        discountPrice_->setHidden(false);
        discountLine_->setHidden(false);
    } else {
        price_->setText(base::format("¥: %@", amountText(dict, "price")));
        // Both branches set all three flags, because the same labels are reused when another
        // product arrives.
        discountDesc_->setHidden(true);
        discountPrice_->setHidden(true);
        discountLine_->setHidden(true);
    }
    deliveryFee_->setText(base::format("运费：¥%@", amountText(dict, "delivery_fee")));
}

void KVRDetailView::fillFooter() {
    const base::Json* comments = base::objectForKeyNotNull(*dict_, "comments");
    // Requires `dict_`, which both callers ensure. The footer gets its contents before it is set
    // again, so that the table measures the filled view.
    footerView_->Comment(comments ? *comments : base::Json(), commentArr_ ? *commentArr_ : base::Json());
    // Setting the footer again makes the table take its new height (the table ignores the same view set twice).
    setTableFooterView(nullptr);
    setTableFooterView(footerView_);
    reloadData();
}

std::optional<std::vector<std::string>> KVRDetailView::guaranteeTags() const {
    if (!dict_) return std::nullopt;
    return detailCell::tagsFromGuarantee(*dict_);
}

void KVRDetailView::reportSelection(std::int64_t index) {
    if (auto delegate = didSelectDelegate()) delegate->detailViewDidSelectDelegateIndex(index);
}

int KVRDetailView::numberOfSections(ui::TableView&) { return 2; }

// Three choice rows, then one tag row. With the 4 high gap they take 3 × 44 + 4 + 55 = 191 between
// the table's header and footer.
int KVRDetailView::numberOfRows(ui::TableView&, int section) { return section == 0 ? 3 : 1; }

std::shared_ptr<ui::TableViewCell> KVRDetailView::cellForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Rows are few and each gets its own look, so every request builds a fresh cell.
    auto cell = detailCell::create();
    cell->initUI();
    if (indexPath.section == 1) {
        cell->setUIStyleTag(guaranteeTags());
        return cell;
    }
    switch (indexPath.row) {
    case 0:
        cell->setUIStyleSelectColor(defaultColorName_.value_or(""));
        break;
    case 1:
        cell->setUIStyleSelectGlass(whetherCanMatchTheOpticalLenses(), defaultLensName_.value_or(""));
        break;
    default:
        cell->setUIStyleSelectOptometry(defaultOptometryName_);
        break;
    }
    return cell;
}

std::optional<double> KVRDetailView::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    return indexPath.section == 0 ? kChoiceRowHeight : kTagRowHeight;
}

std::optional<double> KVRDetailView::heightForHeader(ui::TableView&, int) { return 0.0; }

std::optional<double> KVRDetailView::heightForFooter(ui::TableView&, int section) {
    return section == 0 ? kChoiceSectionFooterHeight : 0.0;
}

std::shared_ptr<ui::View> KVRDetailView::viewForFooter(ui::TableView& tableView, int section) {
    if (section != 0) return nullptr;
    return ui::View::create({0, 0, tableView.bounds().width(), kChoiceSectionFooterHeight});
}

void KVRDetailView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section != 0) return;
    // The lens row stays visible but does not react when the product takes no other lenses.
    if (indexPath.row == 1 && !whetherCanMatchTheOpticalLenses()) return;
    // The row number is itself the index the delegate expects, so reordering rows means changing
    // `cellForRow` and the delegate's meaning too.
    reportSelection(indexPath.row);
}

void KVRDetailView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    // The list must be pulled past its end by more than a hundredth of the screen height. With H
    // 667, a 554 high frame and 1000 of content, it rests at 446 and the pull counts above 452.67.
    const double pulled =
        scrollView.contentOffset().y + scrollView.frame().height() - ui::Screen::main().size().height / 100;
    if (pulled > scrollView.contentSize().height) {
        if (auto delegate = delegates()) delegate->detailViewDragingFromBottomToTop();
    }
}

void KVRDetailView::openImageViewer(int index) {
    auto viewer = ui::ImageViewer::create();
    if (!currentImageUrls_.empty()) viewer->setImageCount(static_cast<int>(currentImageUrls_.size()));
    viewer->setCurrentImageIndex(index);
    viewer->setTag(kImageViewerTag);
    viewer->setDataSource(std::static_pointer_cast<KVRDetailView>(shared_from_this()));
    viewer->show();
    // Kept weakly, so this view does not prolong the viewer's life and `imageViewer` gives nullptr
    // once it is gone.
    imageViewer_ = viewer;
}

std::shared_ptr<ui::Image> KVRDetailView::placeholderImageForIndex(ui::ImageViewer&, int) {
    return ui::Image::named(kPlaceholderImageName);
}

std::optional<std::string> KVRDetailView::highQualityImageURLForIndex(ui::ImageViewer&, int index) {
    // The list is read at request time and may have changed with the colour since the viewer
    // opened, so an index beyond it yields nothing. The negative test must precede the cast, which
    // would wrap to a huge value.
    if (index < 0 || static_cast<std::size_t>(index) >= currentImageUrls_.size()) return std::nullopt;
    return currentImageUrls_[static_cast<std::size_t>(index)];
}
