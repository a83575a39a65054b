#pragma once

#include "platform/base/Bitmap.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class Image;
struct ShapeLayer;
class View;
class Window;
} // namespace ui

namespace web {
class PageView;
} // namespace web

namespace render {

class ImageDrawing;
struct LabelText;

// Draws ui view trees with cairo and pango. Each view is drawn in z-order with its presentation transform and
// alpha (as a group), its mask and clipping (rounded by its corner radius), background, content by kind, subviews
// and border. Drawing happens at the screen's scale so a 375 × 667 window gives a 750 × 1334 picture.
//
// Pending layout of the tree is done first, as the screen does before drawing. Keep one Renderer for repeated
// frames: it remembers converted pictures while they live.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The window alone (even while not yet visible) on a transparent picture of its size × `scale`.
    base::Bitmap render(const ui::Window& window, double scale);
    // What the screen shows: the visible windows, lowest first, over black.
    base::Bitmap renderScreen(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                              double scale);
    // The same written straight to a PNG file, drawn in bands of this many rows (or somewhat fewer, so that they
    // share one huge page), each compressed while the next is drawn (no picture of the whole screen is made on the
    // way).
    static constexpr int kScreenshotBandRows = 256;
    bool writeScreenPng(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize, double scale,
                        const std::filesystem::path& path);
    // The view and its subtree in the view's own coordinates (its visible part at the origin, without its
    // position, transform or alpha) on a transparent picture of its bounds size × `scale`.
    base::Bitmap renderView(const ui::View& view, double scale);
    // Draws `view` and its subtree; `cr` is in the coordinates of the view's superview.
    void drawTree(cairo_t* cr, const ui::View& view);
    // The layout a frame does before it draws: what changed in the windows' trees is laid out now. Cells and the
    // pictures they ask for come into being here, so a run that waits to settle lays out as a screen would.
    static void layOutWindows(const std::vector<std::shared_ptr<ui::Window>>& windows);
    // Looks up the fonts of the text a frame of the screen would draw now (labels and fields in sight, neither
    // hidden nor under an opaque cover) at `scale`, each once and at most `limit` new ones a call, on the renderer's
    // text thread (every thread draws with the fonts looked up there): what the first frame would otherwise do while
    // it draws. Cheap once every font on show is loaded. Gives how many were new.
    std::size_t loadFontsOnShow(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                                double scale, std::size_t limit);
    // Starts decoding, in parallel on the background pool, the pictures a frame of the screen would draw now and
    // that are not decoded yet (pictures out of sight, hidden or under an opaque cover stay as they are); the pool
    // counts them as awaited work. Tells how many were queued, and how many image views on show still wait for
    // their picture to arrive (their placeholder is what would be drawn). With `preparingScreenshot` (a screenshot
    // waits for this frame), the text of the labels on show is also drawn once, each text, font and scale once, on a
    // thread of the renderer's own, so that the frame finds its glyphs rasterised, and the screenshot's band
    // surfaces are made in the background; nothing waits for either.
    struct PicturesOnShow {
        std::size_t decoding = 0;
        std::size_t arriving = 0;
        std::size_t textsRasterizing = 0;
    };
    PicturesOnShow decodePicturesOnShow(const std::vector<std::shared_ptr<ui::Window>>& windows, ui::Size screenSize,
                                        double scale, bool preparingScreenshot = false);

    // What the last picture cost: views whose own drawing (background, content, border) was done, and pictures
    // converted for drawing. Views out of sight are not drawn: a clipping one with its whole subtree, any other
    // without its own drawing (its subviews are each looked at).
    struct FrameStats {
        std::size_t viewsDrawn = 0;
        std::size_t picturesConverted = 0;
    };
    const FrameStats& lastFrameStats() const { return stats_; }

private:
    std::shared_ptr<cairo_surface_t> drawScreen(const std::vector<std::shared_ptr<ui::Window>>& windows,
                                                      ui::Size screenSize, double scale);
    void drawView(cairo_t* cr, const ui::View& view, bool evenIfHidden);
    // Background, content, subviews, layers and border; `cr` is in the view's own coordinates.
    void drawViewInOwnCoordinates(cairo_t* cr, const ui::View& view, double alpha);
    void drawContent(cairo_t* cr, const ui::View& view);
    void drawOverlay(cairo_t* cr, const ui::View& view);
    // While looking for the pictures on show: the view's picture, when one is drawn in sight and not decoded yet.
    void collectPicture(cairo_t* cr, const ui::View& view);
    void collectPagePictures(cairo_t* cr, const web::PageView& page);
    // The same for a label whose text is drawn in sight.
    void collectText(const ui::View& view);
    // While looking for the fonts on show: the font of a label or field drawn in sight, when not loaded yet.
    void collectFont(const ui::View& view);
    // Where fonts are looked up and text rasterised ahead of a frame: a thread of the renderer's own, made when first
    // needed.
    base::dispatch::SerialQueue& textThread();
    void drawShapeLayer(cairo_t* cr, const ui::ShapeLayer& layer);

    void beginFrame();
    void endFrame();

    std::unique_ptr<ImageDrawing> images_;
    std::set<std::pair<double, bool>> loadedFonts_; // size and boldness, at loadedFontsScale_
    double loadedFontsScale_ = 0;
    FrameStats stats_;
    std::size_t conversionsBefore_ = 0;
    // Set while looking for the pictures on show (nothing is painted then).
    std::vector<std::shared_ptr<ui::Image>>* collecting_ = nullptr;
    std::size_t arrivingOnShow_ = 0;
    // The texts (with font, at rasterizedTextScale_) rasterised ahead so far, those the current look found, and
    // the text thread.
    std::set<std::string> rasterizedText_;
    double rasterizedTextScale_ = 0;
    std::vector<LabelText> textToRasterize_;
    bool collectingText_ = false;
    // Set while looking for the fonts on show (nothing is painted then): those found, up to fontsLimit_.
    std::vector<ui::Font>* collectingFonts_ = nullptr;
    std::size_t fontsLimit_ = 0;
    std::shared_ptr<std::atomic<bool>> stopRasterizing_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<base::dispatch::SerialQueue> textThread_;
    // The screenshot's band surfaces, made ahead in the background and kept for the next screenshot.
    struct PreparedBands;
    std::shared_ptr<PreparedBands> preparedBands_;
};

// The window drawn at ui::Screen::main().scale() (transparent where nothing is drawn).
base::Bitmap renderToBitmap(const ui::Window& window);
// The application's visible windows composed at the screen's size and scale.
base::Bitmap renderScreen();
// Writes the picture as PNG, replacing the file only once the new one is complete. False when encoding or writing
// fails.
bool writePng(const base::Bitmap& bitmap, const std::filesystem::path& path);
// The window as a PNG file at the screen's scale.
bool snapshot(const ui::Window& window, const std::filesystem::path& path);
// The whole screen (every visible window) as a PNG file.
bool snapshotScreen(const std::filesystem::path& path);
// Makes ui::ViewSnapshot draw views with this renderer (the program does it once at start).
void installViewSnapshots();

} // namespace render
