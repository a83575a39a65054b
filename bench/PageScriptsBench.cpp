// A page's own scripts in the page engine: what reading a page costs before it shows (its markup cleaned and read,
// its inline scripts taken in) when one inline script is 3.9 MB of punctuation-heavy code beside the small script
// that declares the page's loginSucess(); and what a call of loginSucess() then costs, with the large script silent
// about the function, with the large script naming it (too large to read: the call is no navigation), and the most a
// call reads: scripts naming the function as large as the reader's bound, all punctuation.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/web/PageMarkup.h"
#include "platform/web/PageScripts.h"

namespace {

constexpr std::size_t kLargeScriptBytes = 3'900'000;

// Code as dense in tokens as scripts get: nearly every character is punctuation of its own.
std::string punctuationHeavyScript(const std::string& tail) {
    const std::string statement = "x=(a+b)*[c,d]/{e:f}-!g%~h;";
    std::string script;
    script.reserve(kLargeScriptBytes + tail.size());
    while (script.size() < kLargeScriptBytes) script += statement;
    return script + tail;
}

std::string pageWith(const std::string& largeScript) {
    return "<html><head><title>活动</title><script>" + largeScript +
           "</script><script>function loginSucess() { location.href = 'booking.html'; }\n"
           "function loginFailed() {}</script></head><body><p>专业验光</p></body></html>";
}

const std::string& silentPage() {
    static const std::string page = pageWith(punctuationHeavyScript(""));
    return page;
}

const std::string& namingPage() {
    static const std::string page = pageWith(punctuationHeavyScript("var note = 'loginSucess';"));
    return page;
}

web::PageScripts scriptsOf(const std::string& page) {
    return web::PageScripts::of(web::PageMarkup::read(web::PageMarkup::cleanText(page)).inlineScripts);
}

// What the engine does with a page's text before the page can show: cleaned, read, its scripts taken in.
void BM_PageWithALargeScriptBeforeItShows(benchmark::State& state) {
    const std::string& page = silentPage();
    for (auto _ : state) {
        auto scripts = scriptsOf(page);
        benchmark::DoNotOptimize(scripts);
    }
}
BENCHMARK(BM_PageWithALargeScriptBeforeItShows)->Unit(benchmark::kMillisecond);

// The app's call of loginSucess() on that page: the large script never names the function.
void BM_CallOfAPageFunctionBesideALargeScript(benchmark::State& state) {
    const auto scripts = scriptsOf(silentPage());
    for (auto _ : state) benchmark::DoNotOptimize(scripts.navigationOf("loginSucess();"));
}
BENCHMARK(BM_CallOfAPageFunctionBesideALargeScript)->Unit(benchmark::kMillisecond);

// The same call when the large script names the function too, so that it may matter to the call.
void BM_CallOfAPageFunctionNamedInALargeScript(benchmark::State& state) {
    const auto scripts = scriptsOf(namingPage());
    for (auto _ : state) benchmark::DoNotOptimize(scripts.navigationOf("loginSucess();"));
}
BENCHMARK(BM_CallOfAPageFunctionNamedInALargeScript)->Unit(benchmark::kMillisecond);

// The most a call reads: a script naming the function just within the reader's bound, nearly all punctuation.
void BM_CallReadingAsMuchAsTheReaderReads(benchmark::State& state) {
    const std::string tail = "var note = 'loginSucess';";
    std::string script;
    while (script.size() + 26 + tail.size() <= web::PageScripts::kMaxReadBytes - 80) script += "x=(a+b)*[c,d]/{e:f}-!g%~h;";
    const auto scripts = web::PageScripts::of(
        {script + tail, "function loginSucess() { location.href = 'booking.html'; }"});
    for (auto _ : state) benchmark::DoNotOptimize(scripts.navigationOf("loginSucess();"));
}
BENCHMARK(BM_CallReadingAsMuchAsTheReaderReads)->Unit(benchmark::kMillisecond);

} // namespace
