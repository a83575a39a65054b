#include "platform/web/PageLoader.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Dispatch.h"
#include "platform/base/LogLine.h"
#include "platform/base/Utf16Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/RedirectRule.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageMarkup.h"
#include "platform/web/PageScripts.h"
#include "platform/web/PageURL.h"
#include "platform/web/PageView.h"

namespace web {

namespace {

constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
// A picture file of the app's own pages larger than this is not read.
constexpr std::uintmax_t kMaxBundledPictureBytes = 16u * 1024 * 1024;

// Every page, style sheet and frame of every web view: one client, one transfer thread. Made on first use on the
// main run loop, for the life of the process (HttpClient::stopAll ends its transfers at the end).
net::HttpClient& pageClient() {
    static net::HttpClient client("");
    return client;
}

ui::Error pageError(int code, std::string message, const char* domain = kUrlErrorDomain) {
    return ui::Error{domain, code, std::move(message)};
}

ui::Error errorOfFetch(const net::HttpError& error) {
    switch (error.kind) {
    case net::HttpError::Kind::TimedOut: return pageError(PageLoader::kErrorTimedOut, error.message);
    case net::HttpError::Kind::Cancelled: return pageError(ui::WebView::kErrorCancelled, error.message);
    case net::HttpError::Kind::HttpStatus: return pageError(PageLoader::kErrorBadServerResponse, error.message);
    case net::HttpError::Kind::Decoding: return pageError(PageLoader::kErrorBadServerResponse, error.message);
    case net::HttpError::Kind::Transport:
        if (error.message.find("larger than") != std::string::npos) {
            return pageError(PageLoader::kErrorTooLarge, error.message);
        }
        return pageError(PageLoader::kErrorCannotConnect, error.message);
    }
    return pageError(PageLoader::kErrorCannotConnect, error.message);
}

std::string scriptText(const std::string& script) {
    std::string text = base::trimWhitespaceAndNewlines(script);
    while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace

struct PageLoader::State : std::enable_shared_from_this<PageLoader::State> {
    explicit State(ui::WebView& webView) : view(&webView) {}

    // What the page shown is made of: its source, and the pictures and frame pages that came in since (in the order
    // they came); and the two documents made of it. The one on show belongs to the main run loop. Whenever the page
    // must be laid out again, the spare is brought up to date and laid out on a background thread and then takes the
    // other's place: no layout runs on the main run loop, and a page is parsed twice at most.
    struct ShownPage {
        using Pictures = std::vector<std::pair<std::string, std::shared_ptr<ui::Image>>>;
        struct Frame {
            std::shared_ptr<const PageDocument::Source> source;
            Pictures pictures;
            // Its pictures asked for and its load reported.
            bool shown = false;
        };
        // A document of the page and how much of what came in it holds.
        struct Copy {
            struct FrameState {
                std::shared_ptr<const PageDocument::Source> source;
                std::size_t pictures = 0;
            };
            std::shared_ptr<PageDocument> document;
            std::size_t pictures = 0;
            std::map<std::size_t, FrameState> frames;
        };
        std::shared_ptr<const PageDocument::Source> source;
        Pictures pictures;
        std::map<std::size_t, Frame> frames;
        Copy onShow;
        // None before the page is first laid out again, and while a layout runs.
        std::optional<Copy> spare;
        // Its spare could not be built: it stays as first laid out.
        bool cannotRelayout = false;
    };

    bool isCurrent(std::uint64_t id) const { return loading && load == id; }

    void cancelTasks() {
        for (auto& task : tasks) {
            if (task) task->cancel();
        }
        tasks.clear();
    }

    ui::Size viewport() const {
        ui::Size size = view->bounds().size;
        if (size.width <= 0) size.width = ui::Screen::main().size().width;
        if (size.height <= 0) size.height = ui::Screen::main().size().height;
        return size;
    }

    void start(std::uint64_t id, const std::string& url, const std::optional<std::string>& html) {
        cancelTasks();
        load = id;
        loading = true;
        redirects = 0;
        pageURL = url;
        if (html) {
            if (html->size() > limits::kMaxPageBytes) {
                fail(id, pageError(kErrorTooLarge, "the page is larger than the reply limit"));
                return;
            }
            prepare(id, url, *html);
        } else if (PageURL::isWeb(url)) {
            fetch(id, url);
        } else if (auto file = PageURL::bundledFile(url)) {
            readBundledPage(id, url, *file);
        } else if (url == "about:blank") {
            prepare(id, url, "");
        } else {
            fail(id, pageError(kErrorUnsupportedURL, "only http and https pages load: " + PageURL::scheme(url)));
        }
    }

    void fail(std::uint64_t id, const ui::Error& error) {
        // Reported later, like every answer of the engine.
        base::dispatch::onMain([weak = weak_from_this(), id, error] {
            auto self = weak.lock();
            if (!self || !self->isCurrent(id)) return;
            self->loading = false;
            self->view->contentDidFailLoad(id, error);
        });
    }

    void fetch(std::uint64_t id, const std::string& url) {
        std::weak_ptr<State> weak = weak_from_this();
        tasks.push_back(pageClient().getPage(
            url,
            [weak, id, url](const net::HttpTask&, const net::PageReply& reply) {
                auto self = weak.lock();
                if (!self || !self->isCurrent(id)) return;
                if (!reply.redirectLocation.empty()) {
                    self->redirect(id, reply.redirectLocation);
                    return;
                }
                self->prepare(id, url, reply.body);
            },
            [weak, id](const net::HttpTask&, const net::HttpError& error) {
                auto self = weak.lock();
                if (!self || !self->isCurrent(id)) return;
                self->fail(id, errorOfFetch(error));
            }));
    }

    void redirect(std::uint64_t id, const std::string& location) {
        if (++redirects > limits::kMaxRedirects) {
            fail(id, pageError(kErrorTooManyRedirects, "too many redirects"));
            return;
        }
        // Only to web pages: a redirect to a file or a script never becomes the page's address.
        if (!PageURL::isWeb(location)) {
            fail(id, pageError(kErrorUnsupportedURL, "a page may only redirect to http and https pages"));
            return;
        }
        if (net::RedirectRule::downgrades(pageURL, location)) {
            fail(id, pageError(kErrorUnsupportedURL, "an https page may not redirect to http"));
            return;
        }
        // The delegate judges every hop; a refused one ends the load (the view stops it).
        if (!view->contentWillRedirect(id, location)) return;
        if (!isCurrent(id)) return;
        pageURL = location;
        fetch(id, location);
    }

    void readBundledPage(std::uint64_t id, const std::string& url, const std::filesystem::path& file) {
        std::weak_ptr<State> weak = weak_from_this();
        base::dispatch::background([weak, id, url, file] {
            bool tooLarge = false;
            auto text = base::AtomicFile::read(file, limits::kMaxPageBytes, &tooLarge);
            base::dispatch::onMain([weak, id, url, text = std::move(text), tooLarge] {
                auto self = weak.lock();
                if (!self || !self->isCurrent(id)) return;
                if (!text) {
                    self->fail(id, pageError(tooLarge ? kErrorTooLarge : PageLoader::kErrorCannotConnect,
                                             "the app's page cannot be read"));
                    return;
                }
                self->prepare(id, url, *text);
            });
        });
    }

    // Reads the markup off the main run loop, then fetches its style sheets.
    void prepare(std::uint64_t id, const std::string& url, std::string source) {
        std::weak_ptr<State> weak = weak_from_this();
        base::dispatch::background([weak, id, url, source = std::move(source)]() mutable {
            std::string clean = PageMarkup::cleanText(source);
            PageMarkup markup = PageMarkup::read(clean);
            // Kept to be read when the app calls one of the page's functions, and only then.
            PageScripts scripts = PageScripts::of(std::move(markup.inlineScripts));
            base::dispatch::onMain([weak, id, url, source = std::move(source), clean = std::move(clean),
                                    markup = std::move(markup), scripts = std::move(scripts)]() mutable {
                auto self = weak.lock();
                if (!self || !self->isCurrent(id)) return;
                if (markup.problem) {
                    self->fail(id, pageError(kErrorCannotShowPage, *markup.problem, kWebKitErrorDomain));
                    return;
                }
                self->fetchStylesheets(id, url, std::move(source), std::move(clean), std::move(markup),
                                       std::move(scripts));
            });
        });
    }

    struct PendingPage {
        std::uint64_t id = 0;
        std::string url;
        std::string source;
        std::string clean;
        PageMarkup markup;
        PageScripts scripts;
        std::map<std::string, std::string> stylesheets;
        std::size_t waiting = 0;
    };

    void fetchStylesheets(std::uint64_t id, const std::string& url, std::string source, std::string clean,
                          PageMarkup markup, PageScripts scripts) {
        auto page = std::make_shared<PendingPage>();
        page->id = id;
        page->url = url;
        page->source = std::move(source);
        page->clean = std::move(clean);
        page->scripts = std::move(scripts);
        std::vector<std::string> sheets;
        for (const auto& link : markup.stylesheetLinks) {
            if (sheets.size() >= limits::kMaxLinkedStylesheets) break;
            auto sheet = PageURL::resolve(url, link);
            if (sheet && PageURL::mayLoad(url, *sheet) &&
                std::find(sheets.begin(), sheets.end(), *sheet) == sheets.end()) {
                sheets.push_back(*sheet);
            }
        }
        page->markup = std::move(markup);
        page->waiting = sheets.size();
        if (sheets.empty()) {
            build(page);
            return;
        }
        std::weak_ptr<State> weak = weak_from_this();
        for (const auto& sheet : sheets) {
            auto arrived = [weak, page, sheet](std::optional<std::string> text) {
                auto self = weak.lock();
                if (!self || !self->isCurrent(page->id)) return;
                // A style sheet that does not come leaves the page unstyled by it.
                if (text && text->size() <= limits::kMaxStyleBytes) page->stylesheets[sheet] = std::move(*text);
                if (--page->waiting == 0) self->build(page);
            };
            if (auto file = PageURL::bundledFile(sheet)) {
                base::dispatch::background([file = *file, arrived] {
                    auto text = base::AtomicFile::read(file, limits::kMaxStyleBytes, nullptr);
                    base::dispatch::onMain([arrived, text = std::move(text)]() mutable { arrived(std::move(text)); });
                });
            } else {
                tasks.push_back(pageClient().getPage(
                    sheet,
                    [arrived](const net::HttpTask&, const net::PageReply& reply) {
                        if (!reply.redirectLocation.empty()) arrived(std::nullopt);
                        else arrived(reply.body);
                    },
                    [arrived](const net::HttpTask&, const net::HttpError&) { arrived(std::nullopt); }));
            }
        }
    }

    void build(const std::shared_ptr<PendingPage>& page) {
        const ui::Size size = viewport();
        auto source = std::make_shared<PageDocument::Source>();
        source->url = page->url;
        source->html = std::move(page->clean);
        source->stylesheets = std::move(page->stylesheets);
        source->markup = std::move(page->markup);
        source->screen = ui::Screen::main().size();
        std::weak_ptr<State> weak = weak_from_this();
        base::dispatch::background([weak, page, source, size] {
            std::string problem;
            auto document = PageDocument::build(*source, size.width, size.height, &problem);
            base::dispatch::onMain([weak, page, source, document = std::move(document), problem = std::move(problem)] {
                auto self = weak.lock();
                if (!self || !self->isCurrent(page->id)) return;
                if (!document) {
                    self->fail(page->id, pageError(kErrorCannotShowPage, problem, kWebKitErrorDomain));
                    return;
                }
                self->show(page->id, document, source, std::move(page->source), std::move(page->scripts));
            });
        });
    }

    void show(std::uint64_t id, const std::shared_ptr<PageDocument>& page,
              const std::shared_ptr<const PageDocument::Source>& source, std::string text, PageScripts pageScripts) {
        auto made = std::make_shared<ShownPage>();
        made->source = source;
        made->onShow.document = page;
        shown = made;
        document = page;
        scripts = std::move(pageScripts);
        // A new page's scripts wait for a tap on it before they may navigate.
        scriptMayNavigate = false;
        scriptRefusalLogged = false;
        picturesArriving = 0;
        relayoutWanted = false;
        auto scroll = view->scrollView();
        if (!pageView) {
            pageView = std::make_shared<PageView>();
            std::weak_ptr<State> weak = weak_from_this();
            pageView->setTapHandler([weak](ui::Point point) {
                if (auto self = weak.lock()) self->tap(point);
            });
            scroll->addSubview(pageView);
        }
        pageView->setDocument(page);
        // Built at the view's width when the load began; a view that changed since gets it laid out again.
        if (page->layoutWidth() != PageDocument::layoutWidthFor(viewport().width)) relayout();
        showArriving();
        applySize();
        scroll->setContentOffset(scroll->minimumContentOffset());
        scrollToFragment();
        loading = false;
        view->contentDidFinishLoad(id, std::move(text));
        // The delegate may have started another load meanwhile.
        if (shown != made) return;
        startPictures(made, std::nullopt, page->takePictureRequests());
        startFrames(made);
    }

    void applySize() {
        if (!document || !pageView) return;
        const ui::Size size = document->size();
        pageView->setFrame({{0, 0}, size});
        pageView->setNeedsDisplay();
        view->scrollView()->setContentSize(size);
    }

    void scrollToFragment() {
        const std::string fragment = PageURL::fragment(view->currentURL());
        if (fragment.empty() || !document) return;
        auto box = document->boxOfElement(fragment);
        if (!box) return;
        auto scroll = view->scrollView();
        scroll->setContentOffset(scroll->clampedOffset({scroll->contentOffset().x, box->y()}));
    }

    // What a screenshot waits for: pictures on their way, and a layout that will show them.
    void showArriving() {
        if (pageView) pageView->setPicturesArriving(picturesArriving + (relayoutRunning || relayoutWanted ? 1 : 0));
    }

    // The page is laid out again at the view's width with everything that came in, off the main run loop, and shown
    // when done. One layout runs at a time; asks meanwhile make one more after it.
    void relayout() {
        if (!document || !shown || shown->cannotRelayout) return;
        relayoutWanted = true;
        if (!relayoutRunning) startRelayout();
        showArriving();
    }

    void startRelayout() {
        relayoutWanted = false;
        relayoutRunning = true;
        const ui::Size size = viewport();
        relayoutWidth = PageDocument::layoutWidthFor(size.width);
        auto page = shown;
        ShownPage::Copy copy = page->spare ? std::move(*page->spare) : ShownPage::Copy{};
        page->spare.reset();
        std::weak_ptr<State> weak = weak_from_this();
        base::dispatch::background([weak, page, copy = std::move(copy), source = page->source,
                                    pictures = page->pictures, frames = page->frames, size]() mutable {
            catchUp(copy, *source, pictures, frames, size);
            base::dispatch::onMain([weak, page, copy = std::move(copy)]() mutable {
                if (auto self = weak.lock()) self->relaidOut(page, std::move(copy));
            });
        });
    }

    // Brings a copy of the page up to what came in and lays it out (on a background thread: the copy is no one
    // else's meanwhile). A copy without a document is built.
    static void catchUp(ShownPage::Copy& copy, const PageDocument::Source& source, const ShownPage::Pictures& pictures,
                        const std::map<std::size_t, ShownPage::Frame>& frames, ui::Size size) {
        const bool built = !copy.document;
        if (built) {
            PageDocument::Source whole = source;
            whole.pictures = pictures;
            copy.document = PageDocument::build(std::move(whole), size.width, size.height);
            if (!copy.document) return;
        } else {
            for (std::size_t i = copy.pictures; i < pictures.size(); ++i) {
                copy.document->addPicture(pictures[i].first, pictures[i].second);
            }
        }
        copy.pictures = pictures.size();
        for (const auto& [index, frame] : frames) {
            auto& state = copy.frames[index];
            if (state.source != frame.source) {
                const auto box = copy.document->frameBox(index);
                if (!box || !frame.source) continue;
                PageDocument::Source framePage = *frame.source;
                framePage.pictures = frame.pictures;
                copy.document->setFrameDocument(
                    index, PageDocument::build(std::move(framePage), box->width(), box->height()));
                state = {frame.source, frame.pictures.size()};
            } else if (auto inner = copy.document->frameDocument(index)) {
                for (std::size_t i = state.pictures; i < frame.pictures.size(); ++i) {
                    inner->addPicture(frame.pictures[i].first, frame.pictures[i].second);
                }
                state.pictures = frame.pictures.size();
            }
        }
        if (!built) copy.document->layout(size.width, size.height);
    }

    void relaidOut(const std::shared_ptr<ShownPage>& page, ShownPage::Copy copy) {
        relayoutRunning = false;
        if (page == shown && !copy.document) {
            page->cannotRelayout = true;
            relayoutWanted = false;
        } else if (page == shown) {
            // Pictures that came meanwhile join it at once; they take their place at the next layout, already asked.
            for (std::size_t i = copy.pictures; i < page->pictures.size(); ++i) {
                copy.document->addPicture(page->pictures[i].first, page->pictures[i].second);
            }
            copy.pictures = page->pictures.size();
            for (auto& [index, state] : copy.frames) {
                auto frame = page->frames.find(index);
                auto inner = copy.document->frameDocument(index);
                if (frame == page->frames.end() || state.source != frame->second.source || !inner) continue;
                for (std::size_t i = state.pictures; i < frame->second.pictures.size(); ++i) {
                    inner->addPicture(frame->second.pictures[i].first, frame->second.pictures[i].second);
                }
                state.pictures = frame->second.pictures.size();
            }
            page->spare = std::move(page->onShow);
            page->onShow = std::move(copy);
            document = page->onShow.document;
            if (pageView) pageView->setDocument(document);
            applySize();
            // What it asks for was asked for already, but for frames shown for the first time.
            document->takePictureRequests();
            std::size_t arrivedFrames = 0;
            for (auto& [index, frame] : page->frames) {
                auto inner = document->frameDocument(index);
                if (!inner) continue;
                auto requests = inner->takePictureRequests();
                if (frame.shown || page->onShow.frames[index].source != frame.source) continue;
                frame.shown = true;
                ++arrivedFrames;
                startPictures(page, index, std::move(requests));
            }
            for (std::size_t i = 0; i < arrivedFrames && shown == page; ++i) view->contentDidFinishFrameLoad();
        }
        if (relayoutWanted && shown && document && !shown->cannotRelayout) startRelayout();
        showArriving();
    }

    void startPictures(const std::shared_ptr<ShownPage>& page, std::optional<std::size_t> frame,
                       std::vector<std::string> urls) {
        std::weak_ptr<State> weak = weak_from_this();
        // A frame's pictures belong to the page it shows when they are asked for.
        std::shared_ptr<const PageDocument::Source> framePage;
        if (frame) framePage = page->frames[*frame].source;
        for (const auto& url : urls) {
            ++picturesArriving;
            auto arrived = [weak, page, frame, framePage, url](std::shared_ptr<ui::Image> picture) {
                auto self = weak.lock();
                if (!self || self->shown != page) return;
                self->pictureArrived(frame, framePage, url, std::move(picture));
            };
            if (auto file = PageURL::bundledFile(url)) {
                base::dispatch::background([file = *file, arrived] {
                    std::shared_ptr<ui::Image> picture;
                    if (auto bytes = base::AtomicFile::read(file, kMaxBundledPictureBytes, nullptr)) {
                        if (auto bitmap = base::Bitmap::decodeForDrawingLater(std::move(*bytes))) {
                            picture = ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)));
                        }
                    }
                    base::dispatch::onMain([arrived, picture] { arrived(picture); });
                });
            } else {
                net::ImageLoader::shared().load(
                    url, [arrived](std::shared_ptr<const base::Bitmap> bitmap, std::optional<net::HttpError>) {
                        arrived(bitmap ? ui::Image::fromBitmap(std::move(bitmap)) : nullptr);
                    });
            }
        }
        showArriving();
    }

    // A picture of the page (or of its frame) came: it takes its place at the next layout, unless it is over the
    // page's budget.
    void pictureArrived(std::optional<std::size_t> frame, const std::shared_ptr<const PageDocument::Source>& framePage,
                        const std::string& url, std::shared_ptr<ui::Image> picture) {
        if (picturesArriving > 0) --picturesArriving;
        if (picture && document && !frame) {
            if (document->addPicture(url, picture)) {
                shown->pictures.emplace_back(url, std::move(picture));
                shown->onShow.pictures = shown->pictures.size();
                relayout();
            }
        } else if (picture && document) {
            auto page = shown->frames.find(*frame);
            auto state = shown->onShow.frames.find(*frame);
            auto inner = document->frameDocument(*frame);
            if (page != shown->frames.end() && state != shown->onShow.frames.end() && inner &&
                page->second.source == framePage && state->second.source == framePage &&
                inner->addPicture(url, picture)) {
                page->second.pictures.emplace_back(url, std::move(picture));
                state->second.pictures = page->second.pictures.size();
                relayout();
            }
        }
        showArriving();
    }

    void startFrames(const std::shared_ptr<ShownPage>& page) {
        const auto urls = document->frameURLs();
        for (std::size_t i = 0; i < urls.size(); ++i) {
            if (shown != page) return;
            if (!view->contentWillLoadFrame(urls[i])) continue;
            loadFrame(page, i, urls[i], 0);
        }
    }

    void loadFrame(const std::shared_ptr<ShownPage>& page, std::size_t frame, const std::string& url, int hops) {
        std::weak_ptr<State> weak = weak_from_this();
        auto arrived = [weak, page, frame, url, hops](std::optional<std::string> text, std::string location) {
            auto self = weak.lock();
            if (!self || self->shown != page) return;
            if (!location.empty()) {
                // Redirects of a frame are asked about as the frame's.
                if (hops < limits::kMaxRedirects && PageURL::isWeb(location) &&
                    !net::RedirectRule::downgrades(url, location) && self->view->contentWillLoadFrame(location)) {
                    self->loadFrame(page, frame, location, hops + 1);
                }
                return;
            }
            if (text) self->frameArrived(page, frame, url, std::move(*text));
        };
        if (auto file = PageURL::bundledFile(url)) {
            base::dispatch::background([file = *file, arrived] {
                auto text = base::AtomicFile::read(file, limits::kMaxPageBytes, nullptr);
                base::dispatch::onMain([arrived, text = std::move(text)]() mutable { arrived(std::move(text), {}); });
            });
        } else if (PageURL::isWeb(url)) {
            tasks.push_back(pageClient().getPage(
                url,
                [arrived](const net::HttpTask&, const net::PageReply& reply) {
                    if (!reply.redirectLocation.empty()) arrived(std::nullopt, reply.redirectLocation);
                    else arrived(reply.body, {});
                },
                [arrived](const net::HttpTask&, const net::HttpError&) { arrived(std::nullopt, {}); }));
        }
    }

    // A frame's page came: the page is laid out again with it (the frame's own page is built there too).
    void frameArrived(const std::shared_ptr<ShownPage>& page, std::size_t frame, const std::string& url,
                      std::string text) {
        if (frame >= document->frameURLs().size()) return;
        auto source = std::make_shared<PageDocument::Source>();
        source->url = url;
        source->html = std::move(text);
        source->screen = ui::Screen::main().size();
        source->loadsFrames = false;
        page->frames[frame] = ShownPage::Frame{std::move(source), {}, false};
        // Shown with its page's next layout (a layout that fails for good leaves it out).
        relayout();
    }

    // A script called one of the page's navigating functions: the page goes to the function's address on a later
    // turn, as when a link to it is tapped (resolved as the page's links are; the view's delegate judges it), if it
    // is an http(s) address and the page that asked is still the one shown, with no other load started since.
    // Each tap on the page lets its scripts navigate once: a page whose answer to the app asks the app again (a
    // sign-in whose answer goes back to the sign-in) goes round once per tap, never on its own for ever.
    void scriptNavigates(const std::string& address) {
        if (!document || !shown) return;
        const auto url = document->resolveLink(address);
        if (!url || !PageURL::isWeb(*url)) return;
        if (!scriptMayNavigate) {
            // Once per page: its address may carry a token, so the log names none.
            if (!scriptRefusalLogged) {
                std::cerr << base::LogLine("web page: a navigation by the page's script with no tap on the page "
                                           "since its last one is not followed")
                                 .str()
                          << "\n";
                scriptRefusalLogged = true;
            }
            return;
        }
        scriptMayNavigate = false;
        base::dispatch::onMain([weak = weak_from_this(), page = shown, asked = load, url = *url] {
            auto self = weak.lock();
            if (!self || self->shown != page || self->load != asked) return;
            self->view->contentLinkActivated(url);
        });
    }

    void tap(ui::Point point) {
        if (!document || !shown) return;
        scriptMayNavigate = true;
        auto link = document->linkAt(point);
        if (!link || PageURL::scheme(link->url) == "javascript") return;
        if (link->frame) {
            const std::size_t frame = *link->frame;
            if (view->contentWillLoadFrame(link->url, ui::WebNavigationType::LinkClicked) &&
                PageURL::mayLoad(document->url(), link->url)) {
                loadFrame(shown, frame, link->url, 0);
            }
            return;
        }
        // Only the app's own pages open its bundled files; a page from the network never reaches a local file.
        if (PageURL::isFile(link->url) && !PageURL::bundledFile(document->url())) return;
        view->contentLinkActivated(link->url);
    }

    ui::WebView* view;
    std::uint64_t load = 0;
    bool loading = false;
    std::string pageURL;
    int redirects = 0;
    std::vector<std::shared_ptr<net::HttpTask>> tasks;
    std::shared_ptr<ShownPage> shown;
    std::shared_ptr<PageDocument> document;
    // What the shown page's scripts can do here.
    PageScripts scripts;
    // The shopper tapped the shown page since its scripts last navigated; the refusal of a navigation without one
    // went to the log.
    bool scriptMayNavigate = false;
    bool scriptRefusalLogged = false;
    std::shared_ptr<PageView> pageView;
    std::size_t picturesArriving = 0;
    bool relayoutRunning = false;
    bool relayoutWanted = false;
    double relayoutWidth = 0;
};

PageLoader::PageLoader(ui::WebView& view) : state_(std::make_shared<State>(view)) {}

PageLoader::~PageLoader() { state_->cancelTasks(); }

void PageLoader::load(std::uint64_t load, const std::string& url, const std::optional<std::string>& html) {
    state_->start(load, url, html);
}

void PageLoader::stopLoading() {
    state_->cancelTasks();
    state_->loading = false;
}

void PageLoader::layout() {
    if (!state_->document || state_->relayoutWanted) return;
    const double width = PageDocument::layoutWidthFor(state_->viewport().width);
    if ((state_->relayoutRunning ? state_->relayoutWidth : state_->document->layoutWidth()) == width) return;
    state_->relayout();
}

std::optional<std::string> PageLoader::evaluateScript(const std::string& script) {
    const std::string text = scriptText(script);
    if (text == "document.title") return state_->document ? state_->document->title() : std::string();
    if (text == "document.URL" || text == "document.documentURI" || text == "location.href" ||
        text == "window.location.href" || text == "document.location.href" || text == "window.location.toString()") {
        return state_->view->currentURL();
    }
    if (auto address = state_->scripts.navigationOf(script)) {
        state_->scriptNavigates(*address);
        // The call's value: nothing.
        return std::string();
    }
    return std::nullopt;
}

std::shared_ptr<PageDocument> PageLoader::document() const { return state_->document; }

std::shared_ptr<PageView> PageLoader::pageView() const { return state_->pageView; }

} // namespace web
