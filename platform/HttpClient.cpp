/*
 * Runs one GET at a time through libcurl's multi interface and reports its progress in an atomic
 * state. poll() starts the worker, passes on the permission and hands over the body. run() drives
 * the transfer on the worker, where libcurl calls back into the header and body handlers that
 * parse lines, allocate the buffer and fill it. The body buffer is the worker's until httpReady is
 * stored; from then on poll() may give it away. A finished request keeps its state until reset()
 * makes the client idle again.
 */
#include "platform/HttpClient.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <curl/curl.h>

#include "platform/TextHelpers.h"

namespace orvan {

namespace {

// A header line as long as this ends the request, as does one that is longer.
constexpr size_t kMaxHeaderLine = 512;
constexpr char kFileNameField[] = "filename=";

using Clock = std::chrono::steady_clock;

int64_t millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The library's global state is set up once per process and never torn down: the host
// or another plug-in in the same process may be using it too.
bool startNetworkLibrary()
{
    static std::once_flag once;
    static bool started = false;
    // Clients on several threads may get here together; call_once makes the later ones wait for
    // the first result.
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}

bool startsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix stops the loop at its terminator, which differs from the
    // prefix character, so nothing is read past the end.
    for (; *prefix; ++text, ++prefix)
        if (asciiToLower(*text) != asciiToLower(*prefix))
            return false;
    return true;
}

// "scheme://host:port/path" with every blank of the path written as %20.
std::string requestUrl(const char* host, uint16_t port, const char* path)
{
    std::string url;
    if (startsWithNoCase(host, "https://") || startsWithNoCase(host, "http://"))
        url = host;
    else
        url = std::string("http://") + host;
    // The slash is added here, so the path is given without one: port 8080 and path "a b" end the
    // URL in ":8080/a%20b".
    url += ':' + std::to_string(port) + '/';
    for (const char* p = path; *p; ++p) {
        if (*p == ' ')
            url += "%20";
        else
            url += *p;
    }
    return url;
}

// The next blank-separated word of a header line.
const char* nextWord(const char* p, std::string& word)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    // Stops at the blank or terminator after the word; at the end of the line the word comes out
    // empty.
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    word.assign(start, size_t(p - start));
    return p;
}

} // namespace

struct HttpClient::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Clock::time_point start;
    int64_t waitedMs = 0; // time spent waiting for permission, outside the request's limit

    ~Transfer()
    {
        // The easy handle must leave the multi handle before either is cleaned up. The header list
        // goes last because libcurl keeps a pointer to it rather than a copy.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

HttpClient::HttpClient(HttpTimeLimits limits) : limits_(limits) { startNetworkLibrary(); }

HttpClient::~HttpClient()
{
    closeConnection();
    freeBody();
}

void HttpClient::reset()
{
    closeConnection();
    freeBody();
    received_ = 0;
    total_ = 1;
    state_.store(httpIdle, std::memory_order_release);
}

void HttpClient::closeConnection()
{
    stopWorker();
    // The worker holds a reference to this object throughout run(), so it is deleted only after
    // the worker has been stopped.
    delete transfer_;
    transfer_ = nullptr;
}

void HttpClient::stopWorker()
{
    if (!worker_)
        return;
    // The flag is raised before the wakeup, so that the worker finds it set when its poll returns
    // early. It is lowered again below, or the next request's worker would quit at once.
    stopping_.store(true);
    if (transfer_)
        curl_multi_wakeup(transfer_->multi);
    killThread(worker_);
    worker_ = nullptr;
    stopping_.store(false);
}

void HttpClient::freeBody()
{
    std::free(body_);
    body_ = nullptr;
}

int32_t HttpClient::percent() const
{
    const int64_t all = total();
    // An announced length of 0 gives 0 percent, even when the request is ready. Otherwise 2 of 3
    // bytes give 200 / 3 = 66.
    if (all <= 0)
        return 0;
    const int64_t value = received() * 100 / all;
    return int32_t(value < 0 ? 0 : value > 100 ? 100 : value);
}

int32_t HttpClient::poll(const char* host, uint16_t port, uint8_t** outBody, int32_t* outLength, bool allowBody,
                         const char* pathFormat, ...)
{
    // The worker may move on meanwhile; the answer is the state acted on, so that a 9
    // returned always comes with its body.
    int32_t now = state();
    switch (now) {
    case httpIdle: {
        freeBody();
        received_ = 0;
        total_ = 1;
        lengthKnown_ = false;
        statusCode_ = 0;
        fileName_[0] = 0;
        // Handles left from an earlier request are released before transfer_ is overwritten.
        closeConnection();
        auto* transfer = new Transfer;
        transfer->multi = startNetworkLibrary() ? curl_multi_init() : nullptr;
        transfer->easy = transfer->multi ? curl_easy_init() : nullptr;
        if (!transfer->easy) {
            delete transfer;
            state_.store(now = httpFailed, std::memory_order_release);
            break;
        }
        transfer_ = transfer;
        copyBounded(host_, host ? host : "", sizeof host_);
        port_ = port;
        path_[0] = 0;
        if (pathFormat) {
            va_list args;
            va_start(args, pathFormat);
            std::vsnprintf(path_, sizeof path_, pathFormat, args);
            va_end(args);
        }
        allowBody_.store(allowBody);
        // Published before the thread starts; stored afterwards, it could overwrite a later state
        // already set by the worker.
        state_.store(now = httpResolving, std::memory_order_release);
        worker_ = startThread(threadProc, this, threadPriorityLowest);
        if (!worker_)
            state_.store(now = httpFailed, std::memory_order_release);
        break;
    }
    case httpAwaitingPermission:
        allowBody_.store(allowBody);
        break;
    // The state stays httpReady, so a further poll still reports the length but hands out a null
    // body. A caller that passes no outBody gives up the body, which is freed here.
    case httpReady:
        if (outBody)
            *outBody = body_;
        else
            std::free(body_);
        body_ = nullptr;
        if (outLength)
            *outLength = int32_t(received());
        break;
    default:
        break;
    }
    if (now != httpFailed)
        return now;
    // Reached for a failure just found above as well as for one the worker reported; repeated
    // polls find nothing left to free.
    closeConnection();
    freeBody();
    received_ = 0;
    return httpFailed;
}

void HttpClient::threadProc(void* client) { static_cast<HttpClient*>(client)->run(); }

// The library's callbacks, with the client as their user pointer.
struct HttpCallbacks {
    static size_t header(char* data, size_t size, size_t count, void* client)
    {
        // Any return value other than the number of bytes offered makes libcurl abort the
        // transfer; that is how the handlers end a request.
        const size_t length = size * count;
        return static_cast<HttpClient*>(client)->headerLine(data, length) ? length : 0;
    }
    static size_t body(char* data, size_t size, size_t count, void* client)
    {
        const size_t length = size * count;
        return static_cast<HttpClient*>(client)->bodyBytes(data, length) ? length : 0;
    }
    // The name is resolved and the socket made: connecting.
    static int socketCreated(void* client, curl_socket_t, curlsocktype)
    {
        static_cast<HttpClient*>(client)->state_.store(httpConnecting, std::memory_order_release);
        return CURL_SOCKOPT_OK;
    }
    // Connected; the request goes out next.
    static int connected(void* client, char*, char*, int, int)
    {
        static_cast<HttpClient*>(client)->state_.store(httpConnected, std::memory_order_release);
        return CURL_PREREQFUNC_OK;
    }
};

void HttpClient::run()
{
    Transfer& transfer = *transfer_;
    CURL* easy = transfer.easy;
    const std::string url = requestUrl(host_, port_, path_);
    // Only the Host line goes out besides the request line.
    transfer.headers = curl_slist_append(nullptr, "Accept:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An "Accept:" entry without a value removes the header libcurl would add by itself. The list
    // must outlive the transfer, hence its place in Transfer.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The empty string, unlike an unset option, also turns off proxies named in environment
    // variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    // Keeps libcurl from using signals for timeouts, which would affect the whole process and not
    // just this thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A stop during name resolution leaves the resolver thread behind instead of waiting
    // for it, so that a stalled lookup cannot hold up the editor.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(HttpLimits::maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HttpCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, HttpCallbacks::body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, HttpCallbacks::socketCreated);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, HttpCallbacks::connected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    transfer.start = Clock::now();
    CURLcode result = CURLE_OK;
    bool timedOut = false;
    if (curl_multi_add_handle(transfer.multi, easy) != CURLM_OK)
        result = CURLE_FAILED_INIT;
    while (result == CURLE_OK && !stopping_.load()) {
        int running = 0;
        if (curl_multi_perform(transfer.multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // No transfer is running any more, so its outcome is waiting in the message queue; without
        // reading it, a failed transfer would still count as CURLE_OK.
        if (!running) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(transfer.multi, &queued))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        // With the default limit of 30000 ms, a request started 40000 ms ago that waited 15000 ms
        // for permission counts as 25000 ms and goes on.
        if (millisecondsSince(transfer.start) - transfer.waitedMs > limits_.requestMs) {
            timedOut = true;
            break;
        }
        curl_multi_poll(transfer.multi, nullptr, 0, HttpLimits::workerPollMs, nullptr);
    }
    if (stopping_.load())
        return; // the owner is stopping the request and sets the state itself
    // A handler that ended the transfer has already set the final state. The abort also shows up
    // as a libcurl error, which must not turn httpNoContent into a failure.
    const int32_t now = state();
    if (now == httpFailed || now == httpNoContent)
        return;
    // Only a body of exactly the announced length is ready; an empty one passes with 0 of 0 bytes.
    // The release store pairs with the acquire load in state(), so a thread that sees httpReady
    // also sees the body bytes.
    if (result == CURLE_OK && !timedOut && now == httpReceivingBody && received() == total())
        state_.store(httpReady, std::memory_order_release);
    else
        state_.store(httpFailed, std::memory_order_release);
}

// Called by libcurl once per header line, with text that is not null-terminated. Returning false
// ends the transfer, and each such path sets the state first, unless the owner is stopping the
// request.
bool HttpClient::headerLine(const char* line, size_t length)
{
    if (state() < httpReceivingHeader)
        state_.store(httpReceivingHeader, std::memory_order_release);
    // At most 511 bytes pass, which leaves room in text for the terminator.
    if (length >= kMaxHeaderLine) {
        state_.store(httpFailed, std::memory_order_release);
        return false;
    }
    char text[kMaxHeaderLine];
    std::memcpy(text, line, length);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    text[length] = 0;
    // The blank line closes the header block.
    if (length == 0)
        return headerComplete();

    // Splits off two words and leaves p at the third: "Content-Disposition: attachment;
    // filename=a.txt" leaves p at "filename=a.txt". The field is recognized only there, and in
    // lower case.
    std::string first, second;
    const char* p = nextWord(nextWord(text, first), second);
    while (*p == ' ' || *p == '\t')
        ++p;
    if (std::strncmp(p, kFileNameField, sizeof kFileNameField - 1) == 0) {
        // A word, or a quoted text that may hold blanks.
        p += sizeof kFileNameField - 1;
        std::string name;
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            // Without a closing quote the rest of the line is the name.
            name.assign(p + 1, end ? size_t(end - p - 1) : std::strlen(p + 1));
        } else {
            nextWord(p, name);
        }
        copyBounded(fileName_, name.c_str(), sizeof fileName_);
    }
    // The second word is the number in both lines of interest: "HTTP/1.1 200 OK" gives 200,
    // "Content-Length: 1234" gives 1234. An overflowing number is clamped by strtoll and then
    // fails the range checks below.
    const long long number = std::strtoll(second.c_str(), nullptr, 10);
    if (startsWithNoCase(first.c_str(), "HTTP")) {
        statusCode_.store(int32_t(number), std::memory_order_release);
        if (number < 200 || number > 299) {
            state_.store(httpFailed, std::memory_order_release);
            return false;
        }
        // There is no body to wait for, so the transfer is cut short here and run() keeps this
        // state.
        if (number == 204) {
            state_.store(httpNoContent, std::memory_order_release);
            return false;
        }
    } else if (compareNoCase(first.c_str(), "Content-Length:") == 0) {
        // Never allocate what a server merely claims beyond the cap.
        if (number < 0 || number > HttpLimits::maxBodyBytes || lengthKnown_) {
            state_.store(httpFailed, std::memory_order_release);
            return false;
        }
        // At least one byte is requested because malloc(0) may return null, which would look like
        // a failed allocation. A second Content-Length line is refused above, so this pointer is
        // never overwritten while it owns a buffer.
        body_ = static_cast<uint8_t*>(std::malloc(size_t(number > 0 ? number : 1)));
        if (!body_) {
            state_.store(httpFailed, std::memory_order_release);
            return false;
        }
        total_ = number;
        lengthKnown_ = true;
    }
    return true;
}

bool HttpClient::headerComplete()
{
    // Waits inside libcurl's header callback, which holds up the whole transfer: run() cannot
    // check its time limit meanwhile, so the wait is measured here and subtracted there.
    if (!allowBody_.load()) {
        state_.store(httpAwaitingPermission, std::memory_order_release);
        const Clock::time_point waitStart = Clock::now();
        while (!allowBody_.load() && !stopping_.load())
            threadSleep(HttpLimits::permissionPollMs);
        transfer_->waitedMs += millisecondsSince(waitStart);
        if (stopping_.load())
            return false;
    }
    state_.store(httpReceivingBody, std::memory_order_release);
    // Without an announced length there is no buffer to receive into.
    if (!lengthKnown_) {
        state_.store(httpFailed, std::memory_order_release);
        return false;
    }
    return true;
}

bool HttpClient::bodyBytes(const char* data, size_t length)
{
    const int64_t have = received();
    // Keeps the copy inside the buffer: with 900 of 1000 bytes received, a block of 200 would
    // reach 1100 and fails the request.
    if (state() != httpReceivingBody || have + int64_t(length) > total()) {
        state_.store(httpFailed, std::memory_order_release);
        return false;
    }
    std::memcpy(body_ + have, data, length);
    received_.store(have + int64_t(length), std::memory_order_relaxed);
    return true;
}

} // namespace orvan
