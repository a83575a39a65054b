#include "platform/render/Renderer.h"
#include "platform/render/CairoColor.h"

#include "platform/base/AtomicFile.h"
#include "platform/render/BandedPngWriter.h"
#include "platform/render/CairoImage.h"
#include "platform/render/ControlDrawing.h"
#include "platform/render/ImageDrawing.h"
#include "platform/render/TextDrawing.h"
#include "platform/render/WebPageDrawing.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewSnapshot.h"
#include "platform/ui/Window.h"
#include "platform/web/PageView.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace render {

struct Renderer::PreparedBands {
    // Queued in the background, being made there, made (or kept from the last screenshot), or given up because the
    // screenshot came before the background got to them.
    enum class State { Queued, Making, Made, Dropped };
    std::mutex mutex;
    std::condition_variable made;
    State state = State::Queued;
    BandedPngWriter::Bands bands;
};

// What drawing a label's text takes, copied from the label: values any thread can draw from.
struct LabelText {
    ui::Rect bounds;
    ui::TextLayout layout;
    ui::Rect textRect;
    TextDrawing::Style style;
    std::optional<ui::AttributedString> attributed;
};

namespace {

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

bool finite(const ui::Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool usable(const ui::AffineTransform& t) {
    const double det = t.determinant();
    return std::isfinite(det) && det != 0 && std::isfinite(t.tx) && std::isfinite(t.ty);
}


// Lays out what changed since the last frame, as the screen does before it draws.
void layOut(const ui::View& root) {
    const auto children = root.subviews();
    for (const auto& child : children) child->layoutIfNeeded();
}

int pixels(double points, double scale) {
    const double value = std::ceil(points * scale - 1e-9);
    if (!std::isfinite(value) || value <= 0) return 0;
    return value > 1e6 ? 0 : static_cast<int>(value);
}

int screenshotBandRows(int width, int height) {
    return BandedPngWriter::bandRowsFor(width, height, Renderer::kScreenshotBandRows);
}

ui::TextAlignment drawnAlignment(ui::TextAlignment alignment) {
    return alignment == ui::TextAlignment::Natural || alignment == ui::TextAlignment::Justified
               ? ui::TextAlignment::Left
               : alignment;
}

std::optional<LabelText> labelText(const ui::Label& label) {
    if (label.text().empty()) return std::nullopt;
    LabelText text;
    text.layout = label.textLayout();
    if (text.layout.lines.empty()) return std::nullopt;
    text.bounds = label.bounds();
    text.textRect = label.textRectForBounds(text.bounds, label.numberOfLines());
    text.style.font = label.font();
    text.style.color = label.currentTextColor();
    if (!label.isEnabled()) text.style.color = text.style.color.withAlpha(text.style.color.a * 0.45);
    text.style.alignment = drawnAlignment(label.textAlignment());
    text.style.shadowColor = label.textShadowColor();
    text.style.shadowOffset = label.textShadowOffset();
    text.attributed = label.attributedText();
    return text;
}

void drawLabelText(cairo_t* cr, const LabelText& text) {
    // Glyphs stay inside the frame the layout gave the label.
    cairo_save(cr);
    cairo_rectangle(cr, text.bounds.x(), text.bounds.y(), text.bounds.width(), text.bounds.height());
    cairo_clip(cr);
    TextDrawing::drawLayout(cr, text.layout, text.textRect, text.style, text.attributed ? &*text.attributed : nullptr);
    cairo_restore(cr);
}

void drawLabel(cairo_t* cr, const ui::Label& label) {
    if (const auto text = labelText(label)) drawLabelText(cr, *text);
}

// Draws each text on a scratch surface of its own at `scale`, so that its fonts are looked up and its glyphs
// rasterised in the process-wide font caches.
void rasterizeTexts(const std::vector<LabelText>& texts, double scale, const std::atomic<bool>& stop) {
    // Large enough for a label's lines; glyphs beyond it are left for the frame.
    constexpr double kLargestSide = 1024;
    for (const auto& text : texts) {
        if (stop) return;
        const ui::Rect bounds = text.bounds.standardized();
        const double width = std::clamp(std::ceil(bounds.width() * scale), 1.0, kLargestSide);
        const double height = std::clamp(std::ceil(bounds.height() * scale), 1.0, kLargestSide);
        const SurfacePtr scratch = CairoImage::createSurface(static_cast<int>(width), static_cast<int>(height));
        if (!scratch) return;
        ContextPtr cr(cairo_create(scratch.get()));
        cairo_scale(cr.get(), scale, scale);
        cairo_translate(cr.get(), -bounds.x(), -bounds.y());
        drawLabelText(cr.get(), text);
    }
}

bool showsAlert(const ui::View& window) {
    return std::any_of(window.subviews().begin(), window.subviews().end(), [](const auto& subview) {
        return !subview->isHidden() && std::dynamic_pointer_cast<ui::AlertView>(subview) != nullptr;
    });
}

// What of a view's own rectangle can be seen: the part within the current clip (plus a point around it). A view
// far larger than the picture is cut down to that, so absurd sizes cost nothing; its corners are then out of
// sight, so it is drawn square.
struct Decoration {
    ui::Rect rect;
    double radius = 0;
    bool cut = false;
};

Decoration visiblePart(cairo_t* cr, const ui::Rect& bounds, double radius) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const ui::Rect visible = ui::Rect{x1, y1, x2 - x1, y2 - y1}.insetBy(-1, -1);
    const ui::Rect b = bounds.standardized();
    const double slack = std::max(visible.width(), visible.height());
    if (visible.insetBy(-slack, -slack).contains(b) || b.isEmpty()) return {b, radius, false};
    return {b.intersection(visible), 0, true};
}

} // namespace

namespace {
base::Bitmap::DrawingForm cairoForm(const base::Bitmap& bitmap) {
    return CairoImage::surfaceFromBitmap(bitmap);
}

bool rgbaFromCairoForm(const base::Bitmap::DrawingForm& form, int width, int height, base::PixelBuffer& rgba) {
    return CairoImage::rgbaFromSurface(CairoImage::surfaceOf(form).get(), width, height, rgba);
}

// Cairo's ARGB32 is a native-endian word per pixel: blue, green, red and alpha bytes on a little-endian machine,
// the order a PNG can be decoded in straight into the surface.
base::Bitmap::WritableForm emptyCairoForm(int width, int height) {
    if constexpr (std::endian::native != std::endian::little) return {};
    SurfacePtr surface = CairoImage::createSurface(width, height);
    if (!surface) return {};
    cairo_surface_flush(surface.get());
    auto* data = cairo_image_surface_get_data(surface.get());
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    return {std::move(surface), data, stride};
}

// A translucent picture is premultiplied in place. An opaque one is drawn through an RGB surface on the same
// pixels: cairo and pixman then copy and scale it without blending.
base::Bitmap::DrawingForm finishCairoForm(base::Bitmap::DrawingForm filled, bool opaque) {
    cairo_surface_t* surface = CairoImage::surfaceOf(filled).get();
    if (!opaque) {
        CairoImage::premultiplyInPlace(surface);
        return filled;
    }
    cairo_surface_mark_dirty(surface);
    SurfacePtr rgb = CairoImage::opaqueView(surface);
    if (!rgb) return filled;
    return rgb;
}
} // namespace

Renderer::Renderer() : images_(std::make_unique<ImageDrawing>()) {
    // From now on pictures decoded off the main loop are decoded for cairo there too.
    base::Bitmap::setDrawingSupport({cairoForm, rgbaFromCairoForm, emptyCairoForm, finishCairoForm});
}
Renderer::~Renderer() {
    // Text still queued for rasterising is of no use any more.
    *stopRasterizing_ = true;
}

void Renderer::drawContent(cairo_t* cr, const ui::View& view) {
    const ui::Rect bounds = view.bounds();
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        drawLabel(cr, *label);
    } else if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        if (auto image = imageView->displayedImage()) {
            double alpha = 1.0;
            std::optional<ui::Color> shade;
            // A button's image darkens while pressed and fades while disabled, unless the button says otherwise.
            auto* button = dynamic_cast<const ui::Button*>(view.superviewPointer());
            if (button && button->imageView().get() == imageView) {
                if (button->isHighlighted() && button->adjustsImageWhenHighlighted()) {
                    shade = ui::Color::black().withAlpha(0.3);
                }
                if (!button->isEnabled() && button->adjustsImageWhenDisabled()) alpha = 0.5;
            }
            images_->draw(cr, *image, bounds, view.contentMode(), alpha, shade);
        }
    } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        if (auto background = button->currentBackgroundImage()) {
            images_->draw(cr, *background, button->backgroundRectForBounds(bounds));
        }
    } else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        ControlDrawing::drawTextField(cr, *field);
    } else if (auto* textView = dynamic_cast<const ui::TextView*>(&view)) {
        ControlDrawing::drawTextView(cr, *textView);
    } else if (auto* control = dynamic_cast<const ui::Switch*>(&view)) {
        ControlDrawing::drawSwitch(cr, *control);
    } else if (auto* indicator = dynamic_cast<const ui::ActivityIndicatorView*>(&view)) {
        ControlDrawing::drawActivityIndicator(cr, *indicator);
    } else if (auto* navigationBar = dynamic_cast<const ui::NavigationBar*>(&view)) {
        ControlDrawing::drawNavigationBar(cr, *navigationBar, *images_);
    } else if (auto* tabBar = dynamic_cast<const ui::TabBar*>(&view)) {
        ControlDrawing::drawTabBar(cr, *tabBar);
    } else if (auto* page = dynamic_cast<const web::PageView*>(&view)) {
        // Only the part in sight: a page is as tall as its content.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        WebPageDrawing drawing(cr, *images_);
        page->draw(drawing, ui::Rect{x1, y1, x2 - x1, y2 - y1}.intersection(bounds));
    } else if (view.isWindow() && showsAlert(view)) {
        // An alert view dims what is behind it.
        setColor(cr, ui::Color::black().withAlpha(0.4));
        cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
        cairo_fill(cr);
    }
}

void Renderer::collectPicture(cairo_t* cr, const ui::View& view) {
    std::shared_ptr<ui::Image> image;
    ui::Rect placed;
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        // Its own drawing is in sight: the picture on its way will show here.
        if (imageView->isLoadingImage()) ++arrivingOnShow_;
        image = imageView->displayedImage();
        if (image) placed = ImageDrawing::rectForContentMode(image->size(), view.bounds(), view.contentMode());
    } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        image = button->currentBackgroundImage();
        if (image) placed = button->backgroundRectForBounds(view.bounds());
    } else if (auto* page = dynamic_cast<const web::PageView*>(&view)) {
        collectPagePictures(cr, *page);
        return;
    }
    if (!image || image->isDecoded() || !finite(placed) || placed.isEmpty()) return;
    // As drawing it would: only the part inside the view's bounds and the clip counts.
    cairo_save(cr);
    cairo_rectangle(cr, placed.x(), placed.y(), placed.width(), placed.height());
    cairo_clip(cr);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    if (x2 > x1 && y2 > y1) collecting_->push_back(std::move(image));
}

namespace {

// Looks at a page's drawing for the pictures it would show, without painting anything.
class PagePictureCollector : public web::PageCanvas {
public:
    explicit PagePictureCollector(std::vector<std::shared_ptr<ui::Image>>& found) : found_(found) {}
    void fillRect(const ui::Rect&, const ui::Color&, const web::CornerRadii&) override {}
    void strokeRect(const ui::Rect&, double, const ui::Color&, const web::CornerRadii&) override {}
    void fillEllipse(const ui::Rect&, const ui::Color&) override {}
    void strokeEllipse(const ui::Rect&, double, const ui::Color&) override {}
    void drawText(std::string_view, const ui::Rect&, const web::PageFont&, const ui::Color&) override {}
    void drawPicture(const ui::Image& picture, const ui::Rect&) override {
        if (picture.isDecoded()) return;
        auto shared = std::const_pointer_cast<ui::Image>(picture.shared_from_this());
        if (std::find(found_.begin(), found_.end(), shared) == found_.end()) found_.push_back(std::move(shared));
    }
    void pushClip(const ui::Rect&, const web::CornerRadii&) override {}
    void popClip() override {}

private:
    std::vector<std::shared_ptr<ui::Image>>& found_;
};

} // namespace

void Renderer::collectPagePictures(cairo_t* cr, const web::PageView& page) {
    // Pictures of the page still on their way will show here.
    arrivingOnShow_ += page.picturesArriving();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const ui::Rect sight = ui::Rect{x1, y1, x2 - x1, y2 - y1}.intersection(page.bounds());
    if (sight.isEmpty()) return;
    PagePictureCollector collector(*collecting_);
    page.draw(collector, sight);
}

base::dispatch::SerialQueue& Renderer::textThread() {
    if (!textThread_) textThread_ = std::make_unique<base::dispatch::SerialQueue>("text");
    return *textThread_;
}

void Renderer::collectText(const ui::View& view) {
    auto* label = dynamic_cast<const ui::Label*>(&view);
    if (!label || !collectingText_) return;
    auto text = labelText(*label);
    if (!text || !finite(text->bounds)) return;
    const std::string key =
        std::to_string(text->style.font.pointSize()) + (text->style.font.isBold() ? "b" : "r") + label->text();
    if (rasterizedText_.insert(key).second) textToRasterize_.push_back(std::move(*text));
}

void Renderer::collectFont(const ui::View& view) {
    if (!collectingFonts_ || collectingFonts_->size() >= fontsLimit_) return;
    std::optional<ui::Font> font;
    if (auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) font = label->font();
    else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) font = field->font();
    if (font && loadedFonts_.insert({font->pointSize(), font->isBold()}).second) collectingFonts_->push_back(*font);
}

Renderer::PicturesOnShow Renderer::decodePicturesOnShow(const std::vector<std::shared_ptr<ui::Window>>& windows,
                                                        ui::Size screenSize, double scale, bool preparingScreenshot) {
    if (!finite(ui::Rect{{0, 0}, screenSize}) || !std::isfinite(scale) || scale <= 0) return {};
    // A recording surface of the screen's size gives the clip drawing has, and costs no pixels.
    const cairo_rectangle_t extents{0, 0, screenSize.width * scale, screenSize.height * scale};
    const SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents),
                             cairo_surface_destroy);
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    std::vector<std::shared_ptr<ui::Image>> found;
    collecting_ = &found;
    collectingText_ = preparingScreenshot;
    if (preparingScreenshot && !preparedBands_) {
        preparedBands_ = std::make_shared<PreparedBands>();
        const int width = pixels(screenSize.width, scale), height = pixels(screenSize.height, scale);
        base::dispatch::backgroundAhead([prepared = preparedBands_, width, height] {
            {
                std::lock_guard lock(prepared->mutex);
                if (prepared->state != PreparedBands::State::Queued) return;
                prepared->state = PreparedBands::State::Making;
            }
            auto bands = BandedPngWriter::makeBands(width, height, screenshotBandRows(width, height));
            std::lock_guard lock(prepared->mutex);
            prepared->bands = std::move(bands);
            prepared->state = PreparedBands::State::Made;
            prepared->made.notify_all();
        });
    }
    arrivingOnShow_ = 0;
    if (scale != rasterizedTextScale_) {
        rasterizedText_.clear();
        rasterizedTextScale_ = scale;
    }
    for (const auto& window : windows) {
        if (window) drawTree(cr.get(), *window);
    }
    collecting_ = nullptr;
    collectingText_ = false;
    // The largest first: the frame waits for the slowest decoding, which should not start last.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::uint64_t(a->pixelWidth()) * std::uint64_t(a->pixelHeight()) >
               std::uint64_t(b->pixelWidth()) * std::uint64_t(b->pixelHeight());
    });
    PicturesOnShow onShow;
    onShow.textsRasterizing = textToRasterize_.size();
    if (!textToRasterize_.empty()) {
        // On the text thread, one at a time: the frame waits for none of it.
        textThread().async([texts = std::move(textToRasterize_), scale, stop = stopRasterizing_] {
            rasterizeTexts(texts, scale, *stop);
        });
        textToRasterize_.clear();
    }
    onShow.arriving = arrivingOnShow_;
    for (const auto& image : found) {
        if (image->decodeInBackground(true)) ++onShow.decoding;
    }
    return onShow;
}

void Renderer::drawOverlay(cairo_t* cr, const ui::View& view) {
    if (auto* table = dynamic_cast<const ui::TableView*>(&view)) {
        ControlDrawing::drawTableSeparators(cr, *table);
    } else if (auto* cell = dynamic_cast<const ui::TableViewCell*>(&view)) {
        ControlDrawing::drawCellAccessory(cr, *cell);
    } else if (auto* alert = dynamic_cast<const ui::AlertView*>(&view)) {
        ControlDrawing::drawAlertSeparators(cr, *alert);
    } else if (auto* hud = dynamic_cast<const ui::ProgressHud*>(&view)) {
        ControlDrawing::drawHudProgress(cr, *hud);
    }
}

void Renderer::drawTree(cairo_t* cr, const ui::View& view) { drawView(cr, view, false); }

void Renderer::drawShapeLayer(cairo_t* cr, const ui::ShapeLayer& layer) {
    if (!finite(layer.frame)) return;
    cairo_save(cr);
    cairo_translate(cr, layer.frame.x(), layer.frame.y());
    if (!layer.backgroundColor.isClear()) {
        cairo_rectangle(cr, 0, 0, layer.frame.width(), layer.frame.height());
        setColor(cr, layer.backgroundColor);
        cairo_fill(cr);
    }
    const auto& path = layer.path;
    if (path && path->isLine()) {
        const auto& points = path->linePoints();
        cairo_move_to(cr, points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    } else if (path && finite(path->bounds())) {
        ControlDrawing::roundedRectPath(cr, path->bounds(), path->cornerRadius(), path->roundedCorners());
        if (!layer.fillColor.isClear()) {
            setColor(cr, layer.fillColor);
            cairo_fill_preserve(cr);
        }
    }
    const bool strokes = path && !layer.strokeColor.isClear() && std::isfinite(layer.lineWidth) && layer.lineWidth > 0;
    if (strokes) {
        std::vector<double> dashes;
        for (double length : layer.lineDashPattern) {
            if (std::isfinite(length) && length >= 0) dashes.push_back(length);
        }
        // Cairo refuses a pattern of zeros; such a pattern strokes nothing.
        const bool anyDash = std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
        if (dashes.empty() || anyDash) {
            cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
            cairo_set_line_width(cr, layer.lineWidth);
            switch (layer.lineJoin) {
            case ui::LineJoin::Miter: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
            case ui::LineJoin::Round: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
            case ui::LineJoin::Bevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
            }
            setColor(cr, layer.strokeColor);
            cairo_stroke(cr);
        }
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

void Renderer::drawView(cairo_t* cr, const ui::View& view, bool evenIfHidden) {
    if (view.isHidden() && !evenIfHidden) return;
    const double alpha = std::clamp(view.presentationAlpha(), 0.0, 1.0);
    if (!(alpha > 0)) return;
    const ui::Rect bounds = view.bounds();
    const ui::Point center = view.presentationCenter();
    const ui::AffineTransform transform = view.presentationTransform();
    if (!finite(bounds) || !std::isfinite(center.x) || !std::isfinite(center.y) || !usable(transform)) return;

    cairo_save(cr);
    // The view's own coordinates: its bounds turn about its centre, which sits at `center` in the superview.
    cairo_translate(cr, center.x, center.y);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    cairo_transform(cr, &matrix);
    cairo_translate(cr, -(bounds.x() + bounds.width() / 2), -(bounds.y() + bounds.height() / 2));
    drawViewInOwnCoordinates(cr, view, alpha);
    cairo_restore(cr);
}

namespace {

// Whether nothing of a view can show: everything it draws stays inside its bounds (it clips to them; its shadow
// aside), and neither its bounds nor its shadow meet the current clip. Its subtree is then skipped entirely.
bool outOfSight(cairo_t* cr, const ui::View& view) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (!(x2 > x1 && y2 > y1)) return true; // nothing at all can be drawn here
    if (!view.clipsToBounds()) return false;
    const ui::Rect visible = ui::Rect{x1, y1, x2 - x1, y2 - y1}.insetBy(-1, -1);
    const ui::Rect b = view.bounds().standardized();
    const ui::Rect shadow = b.offsetBy(view.shadowOffset().width, view.shadowOffset().height);
    const bool shadowShows = view.shadowOpacity() > 0 && !view.shadowColor().isClear() &&
                             !view.backgroundColor().isClear() && shadow.intersects(visible);
    return !b.intersects(visible) && !shadowShows;
}

// Where a view's own drawing can reach in its own coordinates: its bounds, its shadow, a picture its content mode
// places outside them, a navigation bar's shadow below it. `exact` turns false when a part's size is not finite
// (that part is left out).
ui::Rect ownDrawingExtent(const ui::View& view, bool* exact = nullptr) {
    const ui::Rect b = view.bounds().standardized();
    ui::Rect extent = b;
    auto add = [&](const ui::Rect& part) {
        if (finite(part)) extent = extent.unionWith(part.standardized());
        else if (exact) *exact = false;
    };
    if (view.shadowOpacity() > 0) add(b.offsetBy(view.shadowOffset().width, view.shadowOffset().height));
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view); imageView && !view.clipsToBounds()) {
        if (auto image = imageView->displayedImage()) {
            add(ImageDrawing::rectForContentMode(image->size(), b, view.contentMode()));
        }
    } else if (auto* bar = dynamic_cast<const ui::NavigationBar*>(&view)) {
        if (auto shadow = bar->shadowImage()) add({b.x(), b.maxY(), b.width(), std::max(0.0, shadow->size().height)});
    }
    return extent;
}

// Whether anything of the view's own drawing (shadow, background, content, border; not its subviews) can show.
// Content stays within the bounds (labels clip to them, controls draw inside them) but for what ownDrawingExtent()
// adds; a few points of slack cover strokes and antialiasing.
bool ownDrawingInSight(cairo_t* cr, const ui::View& view) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const ui::Rect visible{x1, y1, x2 - x1, y2 - y1};
    constexpr double kSlack = 4;
    return ownDrawingExtent(view).insetBy(-kSlack, -kSlack).intersects(visible);
}

// How deep the checks below look into a subtree before they give up.
constexpr int kDeepestLook = 8;

// Whether a view paints every point of `area` (in its superview's coordinates) opaquely: by its own opaque
// background, by an opaque picture stretched over it, or by a subview that does, with nothing turned, faded,
// rounded or masked on the way. What is beneath it there cannot show. Anything it cannot tell counts as not covering.
bool coversOpaquely(const ui::View& view, const ui::Rect& area, int depth = 0) {
    if (depth > kDeepestLook || view.isHidden() || view.presentationAlpha() < 1) return false;
    if (!view.presentationTransform().isIdentity() || view.maskRect() || view.maskPath() || view.cornerRadius() > 0) {
        return false;
    }
    const ui::Rect bounds = view.bounds().standardized();
    const ui::Point center = view.presentationCenter();
    // The area in the view's own coordinates.
    const ui::Rect own = area.offsetBy(bounds.x() - (center.x - bounds.width() / 2),
                                       bounds.y() - (center.y - bounds.height() / 2));
    if (!finite(own) || !bounds.contains(own)) return false;
    if (view.backgroundColor().a >= 1) return true;
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view);
        imageView && view.contentMode() == ui::ContentMode::ScaleToFill) {
        // A picture is known to be opaque once decoded and kept as an opaque (RGB) surface, or, before that, when
        // its file says it has no transparency.
        if (auto image = imageView->displayedImage(); image && image->orientation() == ui::ImageOrientation::Up) {
            if (!image->isDecoded()) {
                if (image->declaresOpaque()) return true;
            } else if (const SurfacePtr surface = CairoImage::surfaceOf(image->bitmap().drawingForm());
                       surface && cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24) {
                return true;
            }
        }
    }
    const auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (coversOpaquely(**it, own, depth + 1)) return true;
    }
    return false;
}

// Where a view's drawing can reach, in its superview's coordinates: its own drawing's extent and, unless it clips
// them, its subviews' reach. Empty when nothing of it shows; nothing when it cannot tell (a turned view, shape
// layers, a subtree too deep).
std::optional<ui::Rect> drawingReach(const ui::View& view, int depth = 0) {
    if (view.isHidden() || !(view.presentationAlpha() > 0)) return ui::Rect{};
    if (depth > kDeepestLook || !view.presentationTransform().isIdentity() || !view.sublayers().empty()) {
        return std::nullopt;
    }
    const ui::Rect b = view.bounds().standardized();
    const ui::Point center = view.presentationCenter();
    if (!finite(b) || !std::isfinite(center.x) || !std::isfinite(center.y)) return std::nullopt;
    bool exact = true;
    ui::Rect reach = ownDrawingExtent(view, &exact);
    if (!exact) return std::nullopt;
    if (!view.clipsToBounds()) {
        for (const auto& subview : view.subviews()) {
            const auto part = drawingReach(*subview, depth + 1);
            if (!part) return std::nullopt;
            if (!part->isEmpty()) reach = reach.unionWith(*part);
        }
    }
    // From the view's own coordinates to its superview's.
    return reach.offsetBy(center.x - b.width() / 2 - b.x(), center.y - b.height() / 2 - b.y());
}

// Subviews up to this many are taken as stacked (a screen's layers); more are a list's cells, side by side.
constexpr std::size_t kStackedAtMost = 8;

// Which of `subviews` are hidden within `seen` under a later sibling that paints all they could show there. Cells
// are only checked for a cover over the whole of `seen`; each of a few stacked subviews is measured.
std::vector<bool> subviewsHidden(const std::vector<std::shared_ptr<ui::View>>& subviews, const ui::Rect& seen) {
    std::vector<bool> hidden(subviews.size(), false);
    if (subviews.size() < 2) return hidden;
    if (subviews.size() > kStackedAtMost) {
        for (std::size_t i = subviews.size(); i-- > 1;) {
            if (coversOpaquely(*subviews[i], seen)) {
                std::fill(hidden.begin(), hidden.begin() + static_cast<std::ptrdiff_t>(i), true);
                break;
            }
        }
        return hidden;
    }
    for (std::size_t k = 0; k + 1 < subviews.size(); ++k) {
        const auto reach = drawingReach(*subviews[k]);
        const ui::Rect area = reach ? reach->intersection(seen) : seen;
        if (area.isEmpty()) continue; // out of sight: drawing skips it anyway
        for (std::size_t j = subviews.size() - 1; j > k && !hidden[k]; --j) {
            hidden[k] = coversOpaquely(*subviews[j], area);
        }
    }
    return hidden;
}

} // namespace

void Renderer::beginFrame() {
    stats_ = FrameStats{};
    conversionsBefore_ = images_->conversionCount();
}

void Renderer::endFrame() {
    stats_.picturesConverted = images_->conversionCount() - conversionsBefore_;
    // A long scroll through pictures would otherwise keep the surfaces of those it has let go until the bound.
    images_->dropSurfacesOfGonePictures();
}

void Renderer::drawViewInOwnCoordinates(cairo_t* cr, const ui::View& view, double alpha) {
    if (outOfSight(cr, view)) return;
    // A view whose own drawing is out of sight is only a frame for its subviews, each of which is looked at.
    const bool ownInSight = ownDrawingInSight(cr, view);
    if (!ownInSight && view.subviews().empty() && view.sublayers().empty()) return;
    // Looking for the pictures on show walks the tree as drawing does, clipping alike, but paints nothing.
    const bool paints = collecting_ == nullptr && collectingFonts_ == nullptr;
    if (ownInSight && paints) ++stats_.viewsDrawn;
    const ui::Rect bounds = view.bounds();
    const bool group = alpha < 1 && paints;
    if (group) cairo_push_group(cr);

    const double radius = view.cornerRadius();
    const Decoration own = visiblePart(cr, bounds, radius);
    if (ownInSight && paints && view.shadowOpacity() > 0 && !view.shadowColor().isClear() &&
        !view.backgroundColor().isClear()) {
        const Decoration shadow =
            visiblePart(cr, bounds.offsetBy(view.shadowOffset().width, view.shadowOffset().height), radius);
        ControlDrawing::roundedRectPath(cr, shadow.rect, shadow.radius);
        setColor(cr, view.shadowColor().withAlpha(view.shadowColor().a * std::clamp(view.shadowOpacity(), 0.0, 1.0)));
        cairo_fill(cr);
    }
    if (const auto& mask = view.maskRect()) {
        if (finite(*mask)) {
            const ui::Rect m = mask->standardized();
            cairo_rectangle(cr, m.x(), m.y(), m.width(), m.height());
            cairo_clip(cr);
        }
    }
    if (const auto& outline = view.maskPath(); outline && finite(outline->bounds())) {
        ControlDrawing::roundedRectPath(cr, outline->bounds(), outline->cornerRadius(), outline->roundedCorners());
        cairo_clip(cr);
    }
    // A view whose visible part one of a few stacked subviews paints over opaquely (a screen's root view over its
    // window, say) draws neither its background nor its content: only what shows around its subviews or over them.
    bool underSubview = false;
    if (ownInSight && !own.rect.isEmpty()) {
        const auto stacked = view.subviews();
        if (stacked.size() <= kStackedAtMost) {
            for (auto it = stacked.rbegin(); it != stacked.rend() && !underSubview; ++it) {
                underSubview = coversOpaquely(**it, own.rect);
            }
        }
    }
    if (ownInSight && paints && !underSubview && !view.backgroundColor().isClear()) {
        ControlDrawing::roundedRectPath(cr, own.rect, own.radius);
        setColor(cr, view.backgroundColor());
        cairo_fill(cr);
    }

    cairo_save(cr);
    if (view.clipsToBounds()) {
        ControlDrawing::roundedRectPath(cr, own.rect, own.radius);
        cairo_clip(cr);
    }
    if (ownInSight && !underSubview) {
        if (paints) {
            drawContent(cr, view);
        } else {
            if (collecting_) collectPicture(cr, view);
            collectText(view);
            collectFont(view);
        }
    }
    // Subviews hidden under a later one that covers all they could show here are not drawn (an opaque overlay over
    // a whole screen, a page stacked over another).
    const auto subviews = view.subviews();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const std::vector<bool> hidden = subviewsHidden(subviews, ui::Rect{x1, y1, x2 - x1, y2 - y1});
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        if (!hidden[i]) drawView(cr, *subviews[i], false);
    }
    if (paints) {
        if (ownInSight) drawOverlay(cr, view);
        for (const auto& layer : view.sublayers()) drawShapeLayer(cr, *layer);
    }
    cairo_restore(cr);

    if (ownInSight && paints && view.borderWidth() > 0 && !view.borderColor().isClear() &&
        std::isfinite(view.borderWidth())) {
        const ui::Rect b = bounds.standardized();
        const double width = std::min(view.borderWidth(), std::min(b.width(), b.height()) / 2);
        if (width > 0 && !own.cut) {
            ControlDrawing::roundedRectPath(cr, b.insetBy(width / 2, width / 2), std::max(0.0, radius - width / 2));
            cairo_set_line_width(cr, width);
            setColor(cr, view.borderColor());
            cairo_stroke(cr);
        } else if (width > 0) {
            // The visible band between the outer edge and the inner edge, filled even-odd.
            const ui::Rect inner = visiblePart(cr, b.insetBy(width, width), 0).rect;
            cairo_rectangle(cr, own.rect.x(), own.rect.y(), own.rect.width(), own.rect.height());
            if (!inner.isEmpty()) cairo_rectangle(cr, inner.x(), inner.y(), inner.width(), inner.height());
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            setColor(cr, view.borderColor());
            cairo_fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        }
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
}

base::Bitmap Renderer::render(const ui::Window& window, double scale) {
    layOut(window);
    beginFrame();
    const ui::Rect frame = window.frame();
    const int width = pixels(frame.width(), scale);
    const int height = pixels(frame.height(), scale);
    SurfacePtr surface = CairoImage::createSurface(width, height);
    if (!surface) return {};
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    cairo_translate(cr.get(), -frame.x(), -frame.y());
    // A window asked for by name is drawn even before it is made visible.
    drawView(cr.get(), window, true);
    endFrame();
    cr.reset();
    return CairoImage::bitmapFromSurface(surface.get());
}

base::Bitmap Renderer::renderView(const ui::View& view, double scale) {
    layOut(view);
    const ui::Rect bounds = view.bounds();
    if (!finite(bounds) || !std::isfinite(scale) || scale <= 0) return {};
    SurfacePtr surface = CairoImage::createSurface(pixels(bounds.width(), scale), pixels(bounds.height(), scale));
    if (!surface) return {};
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    // The view's visible part at the picture's origin, without its own position, transform or alpha.
    cairo_translate(cr.get(), -bounds.x(), -bounds.y());
    beginFrame();
    drawViewInOwnCoordinates(cr.get(), view, 1.0);
    endFrame();
    cr.reset();
    return CairoImage::bitmapFromSurface(surface.get());
}

SurfacePtr Renderer::drawScreen(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                                double scale) {
    SurfacePtr surface = CairoImage::createSurface(pixels(screenSize.width, scale), pixels(screenSize.height, scale));
    if (!surface) return nullptr;
    ContextPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    beginFrame();
    layOutWindows(windows);
    for (const auto& window : windows) {
        if (window) drawTree(cr.get(), *window);
    }
    endFrame();
    return surface;
}

void Renderer::layOutWindows(const std::vector<std::shared_ptr<ui::Window>>& windows) {
    for (const auto& window : windows) {
        if (window) layOut(*window);
    }
}

std::size_t Renderer::loadFontsOnShow(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                                      double scale, std::size_t limit) {
    if (!finite(ui::Rect{{0, 0}, screenSize}) || !std::isfinite(scale) || scale <= 0) return 0;
    if (scale != loadedFontsScale_) {
        loadedFonts_.clear();
        loadedFontsScale_ = scale;
    }
    // Walked as a frame is drawn, on a recording surface of the screen's size, so that text out of sight or under a
    // cover (the tabs under a full-screen guide) loads no font.
    const cairo_rectangle_t extents{0, 0, screenSize.width * scale, screenSize.height * scale};
    const SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents),
                             cairo_surface_destroy);
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    std::vector<ui::Font> fresh;
    collectingFonts_ = &fresh;
    fontsLimit_ = limit;
    for (const auto& window : windows) {
        if (window) drawTree(cr.get(), *window);
    }
    collectingFonts_ = nullptr;
    if (fresh.empty()) return 0;
    const std::size_t loaded = fresh.size();
    // On the text thread: fonts looked up there serve every thread.
    textThread().async([fresh = std::move(fresh), scale, stop = stopRasterizing_] {
        const SurfacePtr scratch = CairoImage::createSurface(1, 1);
        ContextPtr cr(cairo_create(scratch.get()));
        cairo_scale(cr.get(), scale, scale);
        for (const auto& font : fresh) {
            if (*stop) return;
            TextDrawing::loadFont(cr.get(), font);
        }
    });
    return loaded;
}

base::Bitmap Renderer::renderScreen(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                                    double scale) {
    const SurfacePtr surface = drawScreen(windows, screenSize, scale);
    return surface ? CairoImage::bitmapFromSurface(surface.get()) : base::Bitmap{};
}

namespace {

bool writePngBytes(const std::optional<std::string>& png, const std::filesystem::path& path) {
    if (!png) return false;
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // A picture to look at, not data: it need not survive a crash of the machine, so it is not forced onto the disk.
    return base::AtomicFile::write(path, *png, &error, base::AtomicFile::Durability::InFileCache);
}

} // namespace

bool Renderer::writeScreenPng(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                              double scale, const std::filesystem::path& path) {
    const int width = pixels(screenSize.width, scale);
    const int height = pixels(screenSize.height, scale);
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
                                         base::Bitmap::kMaxPixels) {
        return false;
    }
    layOutWindows(windows);
    // Text not readied ahead by now is drawn here: the text thread stops after the piece it is on, rather than
    // take turns with this frame over the fonts.
    *stopRasterizing_ = true;
    stopRasterizing_ = std::make_shared<std::atomic<bool>>(false);
    BandedPngWriter::Bands bands;
    if (preparedBands_) {
        // Bands being made are moments away: waiting for them costs less than a second set beside them. Bands the
        // background has not begun are not made at all; the picture makes its own.
        std::unique_lock lock(preparedBands_->mutex);
        auto& state = preparedBands_->state;
        if (state == PreparedBands::State::Queued) state = PreparedBands::State::Dropped;
        preparedBands_->made.wait(lock, [&state] { return state != PreparedBands::State::Making; });
        bands.swap(preparedBands_->bands);
    }
    beginFrame();
    // Screenshots: written once, seldom read; compressed while the rest of the screen is drawn.
    const auto png = BandedPngWriter::encode(
        width, height, screenshotBandRows(width, height),
        [&](cairo_t* cr) {
            cairo_scale(cr, scale, scale);
            for (const auto& window : windows) {
                if (window) drawTree(cr, *window);
            }
        },
        &bands);
    endFrame();
    if (preparedBands_) {
        std::lock_guard lock(preparedBands_->mutex);
        preparedBands_->bands = std::move(bands);
        preparedBands_->state = PreparedBands::State::Made;
    }
    return writePngBytes(png, path);
}

base::Bitmap renderToBitmap(const ui::Window& window) {
    Renderer renderer;
    return renderer.render(window, ui::Screen::main().scale());
}

base::Bitmap renderScreen() {
    Renderer renderer;
    return renderer.renderScreen(ui::Application::shared().windows(), ui::Screen::main().size(),
                                 ui::Screen::main().scale());
}

bool writePng(const base::Bitmap& bitmap, const std::filesystem::path& path) {
    return writePngBytes(bitmap.encodePng(base::Bitmap::PngCompression::Fast), path); // screenshots
}

bool snapshot(const ui::Window& window, const std::filesystem::path& path) {
    return writePng(renderToBitmap(window), path);
}

bool snapshotScreen(const std::filesystem::path& path) {
    Renderer renderer;
    return renderer.writeScreenPng(ui::Application::shared().windows(), ui::Screen::main().size(),
                                   ui::Screen::main().scale(), path);
}

void installViewSnapshots() {
    ui::ViewSnapshot::setDrawer([](const ui::View& view, double scale) -> std::optional<base::Bitmap> {
        Renderer renderer;
        base::Bitmap picture = renderer.renderView(view, scale);
        if (picture.isEmpty()) return std::nullopt;
        return picture;
    });
}

} // namespace render
