/*
 * Builds HTTP requests as libcurl transfers and hands them to the engine, which runs them. Each
 * request method follows the same path: makeTask() resolves the address and wraps the caller's
 * blocks in one completion, newTransfer() sets the shared options, the method adds its body or
 * limits, and submit() gives the transfer away. A request that cannot be set up is still returned
 * as a task, and its failure goes through the engine's deliver(). The task counter and the test
 * certificates are shared by all clients in the process.
 */
#include "platform/net/HttpClient.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/PrivateFiles.h"
#include "platform/net/HttpEngine.h"

#ifndef KELVORA_VERSION
// The fallback must be a string literal, because it is joined to the user agent text at compile
// time.
#define KELVORA_VERSION "0"
#endif

namespace net {

namespace {

using detail::HttpOutcome;
using detail::HttpTransfer;

// Identifiers start at 1 and are unique across clients; the counter is atomic, so requests made on
// different threads still get different ones.
std::atomic<std::uint64_t> nextTaskIdentifier{1};

constexpr const char* kUserAgent = "Kelvora/" KELVORA_VERSION;

// The authorities a test trusts instead of the system's bundle (HttpClient::trustForTesting); empty in the app.
struct TestTrust {
    std::mutex mutex;
    std::string pem;
};
TestTrust& testTrust() {
    static TestTrust trust;
    return trust;
}

// A space becomes "%20", not "+", and "a&b" becomes "a%26b". libcurl takes a length of 0 as a
// request to use strlen, so even an empty text must be followed by a NUL. A failed escape gives an
// empty text.
std::string percentEncoded(std::string_view text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), int(text.size()));
    if (escaped == nullptr) return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

// The options every request shares. Failures of the individual setters surface when the transfer runs.
std::unique_ptr<HttpTransfer> newTransfer(std::shared_ptr<HttpTask> task, HttpTransfer::Reply reply, double timeout,
                                          Credentials credentials) {
    auto transfer = std::make_unique<HttpTransfer>(std::move(task), reply, timeout);
    // The task has been moved into the transfer, so from here on it is reached through there.
    transfer->carriesCredentials =
        RedirectRule::carriesCredentials(credentials, reply == HttpTransfer::Reply::Json, transfer->task->url());
    CURL* easy = transfer->easy;
    // The caller must test `easy` before going on; a transfer without a handle is returned with no
    // options set.
    if (easy == nullptr) return transfer;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->task->url().c_str());
    // Keeps libcurl from using signals for its timeouts, which does not work reliably in a program
    // with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    // "" offers every encoding this libcurl can decode (gzip, deflate, …).
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Certificates are always checked; there is deliberately no way to turn this off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl check that the certificate was issued for the host being
    // contacted.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        TestTrust& trust = testTrust();
        // The lock is held until the options are set, since trustForTesting() may replace the text
        // on another thread. The blob is copied by libcurl, so the text may change once the lock
        // is released.
        std::lock_guard lock(trust.mutex);
        if (!trust.pem.empty()) {
            curl_blob blob{trust.pem.data(), trust.pem.size(), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
    // Any other scheme, such as "file", makes the transfer fail.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed one hop at a time, each judged by RedirectRule (the engine's followRedirect), or for a
    // web page by whoever shows it: libcurl's own following could not judge a hop.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // curl would otherwise wait for "100 Continue" before larger bodies.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    if (reply == HttpTransfer::Reply::Json) {
        transfer->headers = curl_slist_append(transfer->headers, "Accept: application/json");
    } else if (reply == HttpTransfer::Reply::Page) {
        transfer->headers = curl_slist_append(transfer->headers, "Accept: text/html,application/xhtml+xml,*/*;q=0.8");
    }
    // libcurl keeps a pointer to this list and does not copy it, so the list is stored in the
    // transfer and must live as long as the handle uses it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    return transfer;
}

using Completion = std::function<void(const HttpTask&, HttpOutcome&)>;

// Exactly one of the two blocks is considered for each outcome, and an empty one is skipped. The
// engine has to set `json` whenever it reports no error for a JSON reply, because it is read here
// without a check.
Completion jsonCompletion(HttpClient::JsonBlock onJson, HttpClient::FailureBlock onFailure) {
    return [onJson = std::move(onJson), onFailure = std::move(onFailure)](const HttpTask& finished,
                                                                          HttpOutcome& outcome) {
        if (outcome.error) {
            if (onFailure) onFailure(finished, *outcome.error);
        } else if (onJson) {
            onJson(finished, *outcome.json);
        }
    };
}

// Used for requests that fail before anything is sent; they look like transport errors to the
// caller.
HttpOutcome failure(std::string message) {
    HttpOutcome outcome;
    outcome.error = HttpError{HttpError::Kind::Transport, 0, std::move(message)};
    return outcome;
}

} // namespace

HttpClient::HttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)), engine_(detail::HttpEngine::create()) {}

HttpClient::~HttpClient() = default;

// An absolute http or https address is returned unchanged. Otherwise one slash is dropped from
// each side of the joint and one put back, so a base ending in "api/" with "/goods" ends in
// "api/goods".
std::string HttpClient::resolve(std::string_view pathOrUrl) const {
    if (pathOrUrl.starts_with("http://") || pathOrUrl.starts_with("https://")) return std::string(pathOrUrl);
    if (pathOrUrl.starts_with('/')) pathOrUrl.remove_prefix(1);
    std::string_view base = baseUrl_;
    if (base.ends_with('/')) base.remove_suffix(1);
    std::string url(base);
    url += '/';
    url += pathOrUrl;
    return url;
}

// Zero, negative, infinite and NaN values are ignored and the earlier setting stays. The value is
// copied into each transfer as it is created, so a change affects later requests only.
void HttpClient::setTimeout(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) timeoutSeconds_ = seconds;
}

// A value of 0 or one above the fixed maximum is ignored, not clamped. Only getData() uses this
// limit; download() takes its own as an argument.
void HttpClient::setMaxDataReplyBytes(std::size_t bytes) {
    if (bytes > 0 && bytes <= kMaxDataReplyBytes) maxDataReplyBytes_ = bytes;
}

// Refuses the same values as setTimeout(); makeTask() passes the setting on to each new task.
void HttpClient::setDeadline(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) deadlineSeconds_ = seconds;
}

void HttpClient::stopAll() { detail::HttpEngine::stopAll(); }

void HttpClient::prepareLibrary() { detail::HttpEngine::ensureCurlInitialised(); }

// An empty text ends the test trust: newTransfer() then leaves libcurl's own certificate setting
// alone. Transfers already created keep the copy they were given.
void HttpClient::trustForTesting(std::string pemCertificates) {
    TestTrust& trust = testTrust();
    std::lock_guard lock(trust.mutex);
    trust.pem = std::move(pemCertificates);
}

std::string HttpClient::formEncode(const Form& fields) {
    // This can be called before any client exists, so the library is initialised here first.
    detail::HttpEngine::ensureCurlInitialised();
    std::string body;
    for (const auto& [name, value] : fields) {
        // The fields keep their order, and the separator goes before every pair but the first: q =
        // "a b" and n = "1" give "q=a%20b&n=1".
        if (!body.empty()) body += '&';
        body += percentEncoded(name);
        body += '=';
        body += percentEncoded(value);
    }
    return body;
}

std::shared_ptr<HttpTask> HttpClient::makeTask(const char* method, std::string_view url,
                                               HttpTask::Completion completion) {
    std::shared_ptr<HttpTask> task(
        new HttpTask(nextTaskIdentifier++, method, resolve(url), engine_, std::move(completion)));
    // Done for every task at creation, so even a request that later fails in its set-up has a
    // deadline.
    task->armDeadline(deadlineSeconds_);
    return task;
}

std::shared_ptr<HttpTask> HttpClient::postForm(std::string_view url, const Form& fields, JsonBlock onJson,
                                               FailureBlock onFailure, Credentials credentials) {
    auto task = makeTask("POST", url, jsonCompletion(std::move(onJson), std::move(onFailure)));
    // The transfer gets its own shared pointer to the task, so the one returned to the caller
    // stays valid after the transfer is handed over.
    auto transfer = newTransfer(task, HttpTransfer::Reply::Json, timeoutSeconds_, credentials);
    if (transfer->easy == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    const std::string body = formEncode(fields);
    // The size has to be set before the body, because COPYPOSTFIELDS uses it to know how many
    // bytes to copy. The copy is needed as `body` ends with this function, while the transfer runs
    // on. Setting the body also turns the request into a POST.
    curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(transfer->easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    engine_->submit(std::move(transfer));
    return task;
}

std::shared_ptr<HttpTask> HttpClient::postMultipart(std::string_view url, const Form& textFields,
                                                    std::vector<FilePart> files, JsonBlock onJson,
                                                    FailureBlock onFailure, Credentials credentials) {
    auto task = makeTask("POST", url, jsonCompletion(std::move(onJson), std::move(onFailure)));
    auto transfer = newTransfer(task, HttpTransfer::Reply::Json, timeoutSeconds_, credentials);
    // The form is only created when there is a handle to create it for; either one missing ends in
    // the same failure. It is stored in the transfer because it must outlive this call.
    if (transfer->easy == nullptr || (transfer->mime = curl_mime_init(transfer->easy)) == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    // curl_mime_data copies the bytes, so the parts do not depend on the caller's strings.
    for (const auto& [name, value] : textFields) {
        curl_mimepart* part = curl_mime_addpart(transfer->mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
    }
    for (const FilePart& file : files) {
        curl_mimepart* part = curl_mime_addpart(transfer->mime);
        curl_mime_name(part, file.fieldName.c_str());
        // The file name is what makes a server treat the part as an upload and not as a text
        // field.
        curl_mime_filename(part, file.fileName.c_str());
        // With no type given, libcurl picks one itself, going by the file name's extension where
        // it knows it.
        if (!file.contentType.empty()) curl_mime_type(part, file.contentType.c_str());
        curl_mime_data(part, file.data.data(), file.data.size());
    }
    // Attached once all parts are in place; this also makes the request a POST.
    curl_easy_setopt(transfer->easy, CURLOPT_MIMEPOST, transfer->mime);
    engine_->submit(std::move(transfer));
    return task;
}

std::shared_ptr<HttpTask> HttpClient::get(std::string_view url, JsonBlock onJson, FailureBlock onFailure,
                                          Credentials credentials) {
    auto task = makeTask("GET", url, jsonCompletion(std::move(onJson), std::move(onFailure)));
    auto transfer = newTransfer(task, HttpTransfer::Reply::Json, timeoutSeconds_, credentials);
    if (transfer->easy == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    // No method option is needed, because GET is what libcurl does by default.
    engine_->submit(std::move(transfer));
    return task;
}

std::shared_ptr<HttpTask> HttpClient::getData(std::string_view url, DataBlock onData, FailureBlock onFailure,
                                              Credentials credentials) {
    auto task = makeTask("GET", url,
                         [onData = std::move(onData), onFailure = std::move(onFailure)](const HttpTask& finished,
                                                                                        HttpOutcome& outcome) {
                             if (outcome.error) {
                                 if (onFailure) onFailure(finished, *outcome.error);
                             } else if (onData) {
                                 // The block gets the bytes by reference to the outcome, so one
                                 // that needs them later has to copy them.
                                 onData(finished, outcome.data, outcome.contentType);
                             }
                         });
    auto transfer = newTransfer(task, HttpTransfer::Reply::Data, timeoutSeconds_, credentials);
    // The limit is taken when the request is made; a later setMaxDataReplyBytes() does not change
    // a running one.
    transfer->maxDataBytes = maxDataReplyBytes_;
    if (transfer->easy == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    engine_->submit(std::move(transfer));
    return task;
}

std::shared_ptr<HttpTask> HttpClient::getPage(std::string_view url, PageBlock onPage, FailureBlock onFailure) {
    auto task = makeTask("GET", url,
                         [onPage = std::move(onPage), onFailure = std::move(onFailure)](const HttpTask& finished,
                                                                                        HttpOutcome& outcome) {
                             if (outcome.error) {
                                 if (onFailure) onFailure(finished, *outcome.error);
                             } else if (onPage) {
                                 // The outcome's contents are moved into the reply, so nothing may
                                 // read them from the outcome afterwards. The redirect location
                                 // goes along so that the caller can decide on the next hop.
                                 onPage(finished, PageReply{std::move(outcome.data), std::move(outcome.contentType),
                                                            std::move(outcome.redirectLocation)});
                             }
                         });
    // Never followed here: the caller judges every hop.
    auto transfer = newTransfer(task, HttpTransfer::Reply::Page, timeoutSeconds_, Credentials::ByRequest);
    if (transfer->easy == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    engine_->submit(std::move(transfer));
    return task;
}

std::shared_ptr<HttpTask> HttpClient::download(std::string_view url, const std::filesystem::path& destination,
                                               std::size_t maxBytes, FileBlock onFile, FailureBlock onFailure,
                                               Credentials credentials) {
    auto task = makeTask("GET", url,
                         [onFile = std::move(onFile), onFailure = std::move(onFailure)](const HttpTask& finished,
                                                                                        HttpOutcome& outcome) {
                             if (outcome.error) {
                                 if (onFailure) onFailure(finished, *outcome.error);
                             } else if (onFile) {
                                 onFile(finished, outcome.file);
                             }
                         });
    auto transfer = newTransfer(task, HttpTransfer::Reply::File, timeoutSeconds_, credentials);
    // The caller chooses this limit for each download, apart from the client's own limit for data
    // replies.
    transfer->maxDataBytes = maxBytes;
    if (transfer->easy == nullptr) {
        engine_->deliver(task, failure("could not create the request"));
        return task;
    }
    const std::filesystem::path folder = destination.parent_path();
    std::error_code error;
    // A path ending in a slash has no file name, and "." and ".." name folders, so none of them
    // can be a download's target. Checked before any folder is made, so a refused path leaves
    // nothing on disk.
    if (!destination.has_filename() || destination.filename() == "." || destination.filename() == "..") {
        engine_->deliver(task, failure("cannot save a download as " + destination.string()));
        return task;
    }
    // The folder must exist before the next step, because the temporary file is created beside the
    // destination.
    if (!base::PrivateFiles::makeFolders(folder, &error)) {
        engine_->deliver(task, failure("cannot use " + folder.string() + " as a download folder"));
        return task;
    }
    // Hidden, beside its destination, and made by this call under a name nobody could have chosen for it: parallel
    // downloads never share one, and nothing planted there is written through.
    transfer->destinationFile = destination;
    // The call also fills in `temporaryFile`, the path under which the bytes are collected.
    transfer->file = base::PrivateFiles::createTemporaryStream(destination, transfer->temporaryFile);
    if (transfer->file == nullptr) {
        // Without an open stream the transfer must not go on naming a temporary file.
        transfer->temporaryFile.clear();
        engine_->deliver(task, failure("cannot write into " + folder.string()));
        return task;
    }
    // From here on the engine owns the transfer, with the open stream and both paths; `transfer`
    // is empty afterwards.
    engine_->submit(std::move(transfer));
    return task;
}

} // namespace net
