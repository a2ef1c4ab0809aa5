#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Threads.h"

namespace orvan {

// Progress of a request; final states are 0, 6 and 9 until HttpClient::reset.
enum HttpState : int32_t {
    httpFailed = 0,          // not connected, or the request failed
    httpIdle = 1,            // ready for a request
    httpResolving = 2,       // resolving the host name
    httpConnecting = 3,
    httpConnected = 4,       // sending the request
    httpReceivingHeader = 5,
    httpNoContent = 6,       // the server answered 204
    httpAwaitingPermission = 7,
    httpReceivingBody = 8,
    httpReady = 9,           // the whole body has arrived
};

// How long a request may take before it fails.
struct HttpTimeLimits {
    long connectMs = 5'000;
    // The whole request, not counting the time spent waiting for permission to receive the body.
    int64_t requestMs = 30'000;
};

namespace HttpLimits {
constexpr int64_t maxBodyBytes = int64_t(16) << 20;
constexpr unsigned permissionPollMs = 1'000;
// How long the worker waits for network activity before it checks for a stop again; a
// stop also wakes it at once.
constexpr int workerPollMs = 250;
constexpr size_t hostCapacity = 256;
constexpr size_t pathCapacity = 256;
constexpr size_t fileNameCapacity = 256;
} // namespace HttpLimits

// Fetches one resource at a time with a GET request on a worker thread of the lowest
// priority; the GUI thread drives it by polling. The body is received only when the
// answer announces its Content-Length, and only with the owner's permission, which the
// owner can give in advance or after the header has arrived (state 7).
//
// The host may carry the scheme "http://" (the default) or "https://" (TLS with
// certificate checks). Proxies from the environment are not used and redirects are not
// followed.
class HttpClient {
public:
    explicit HttpClient(HttpTimeLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Stops a running request (returning promptly even while the server stalls); state 1.
    void reset();
    void closeConnection();

    // State 1: starts the request for the formatted path (at most 255 characters, blanks
    // sent as %20). State 7: passes allowBody on. State 9: hands out the body (from then on
    // the caller's, released with std::free, also for an empty body). State 0:
    // stops the worker and frees what the request held. Returns the state after these steps.
    int32_t poll(const char* host, uint16_t port, uint8_t** outBody, int32_t* outLength, bool allowBody,
                 const char* pathFormat, ...) __attribute__((format(printf, 7, 8)));

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    // The status code of the answer; 0 before a status line arrived.
    int32_t statusCode() const { return statusCode_.load(std::memory_order_acquire); }
    // The offered file name ("filename=" in a header line); valid in states 7 and 9.
    const char* fileName() const { return fileName_; }
    int64_t received() const { return received_.load(std::memory_order_relaxed); }
    // The announced Content-Length; 1 before a header announced it.
    int64_t total() const { return total_.load(std::memory_order_relaxed); }
    // received x 100 / total, truncated, in 64 bits.
    int32_t percent() const;

private:
    friend struct HttpCallbacks;
    struct Transfer;
    static void threadProc(void* client);
    void run();
    void stopWorker();
    void freeBody();
    // Header-line and body callbacks on the worker thread.
    bool headerLine(const char* line, size_t length);
    bool headerComplete();
    bool bodyBytes(const char* data, size_t length);

    HttpTimeLimits limits_;
    ThreadHandle worker_ = nullptr;
    Transfer* transfer_ = nullptr; // the connection's handles; null when none
    std::atomic<int32_t> statusCode_{0};
    std::atomic<bool> allowBody_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> state_{httpIdle};
    uint8_t* body_ = nullptr;
    std::atomic<int64_t> received_{0};
    std::atomic<int64_t> total_{1};
    bool lengthKnown_ = false;
    char path_[HttpLimits::pathCapacity] = {};
    char host_[HttpLimits::hostCapacity] = {};
    uint16_t port_ = 0;
    char fileName_[HttpLimits::fileNameCapacity] = {};
};

} // namespace orvan
