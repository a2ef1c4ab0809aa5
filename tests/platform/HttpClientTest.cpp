/*
 * Drives HttpClient against a scripted server on this machine and checks the state, status and
 * body that each kind of answer ends in. The client moves on through repeated poll calls, so the
 * tests poll with a short sleep between calls until the state settles or the steps run out. Every
 * call names the host, port and path again, and the one that finds the body ready hands it over
 * through the pointers. Routes are written before the first poll of a request, and a settled
 * client has to be reset before it takes another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "platform/HttpClient.h"

using namespace orvan;

namespace {

// gotBody tells an empty body from no body, which the string alone cannot.
struct Fetch {
    int32_t state = -1;
    std::string body;
    bool gotBody = false;
};

// Waiting for permission ends the polling only if the caller withholds it. With permission given
// it is a state to pass through, and stopping there would lose the body.
bool settled(int32_t state, bool allowBody)
{
    return state == httpFailed || state == httpNoContent || state == httpReady ||
           (!allowBody && state == httpAwaitingPermission);
}

// Polls like the editor's idle step until the request settles; 9 hands out the body.
Fetch pollUntilSettled(HttpClient& client, uint16_t port, const char* path, bool allowBody)
{
    Fetch fetch;
    uint8_t* body = nullptr;
    int32_t length = 0;
    // At 2 ms or more a step this gives up after some 40 seconds, so a stuck request fails the
    // caller's check instead of hanging the test.
    for (int step = 0; step < 20'000; ++step) {
        fetch.state = client.poll("127.0.0.1", port, &body, &length, allowBody, "%s", path);
        if (settled(fetch.state, allowBody))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The buffer belongs to the caller and is freed with std::free. It is not null even for an
    // empty body, which the "empty body" case below relies on.
    if (body) {
        fetch.gotBody = true;
        fetch.body.assign(reinterpret_cast<char*>(body), size_t(length));
        std::free(body);
    }
    return fetch;
}

class HttpClientTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    // Declared after the folder it uses, so it is destroyed first and the server process ends
    // while its folder still exists.
    test::LocalHttpServer server{folder.path()};
};

struct AnswerCase {
    const char* name;
    std::string answer; // the JSON answer of the server's route "/r"
    int32_t state;
    int32_t status;
    // Null means that no buffer may be handed out, "" that an empty one must be.
    const char* body;
    const char* fileName;
};

TEST_F(HttpClientTest, AnswersEndInTheirStates)
{
    // The status is the one from the header even where the request fails later, so a cut or
    // oversized answer ends in httpFailed with 200.
    const AnswerCase cases[] = {
        {"with length", R"({"status": 200, "body": "0123456789"})", httpReady, 200, "0123456789", ""},
        {"empty body", R"({"status": 200, "body": ""})", httpReady, 200, "", ""},
        {"without length", R"({"status": 200, "body": "abc", "length": "none"})", httpFailed, 200, nullptr, ""},
        {"no content", R"({"status": 204, "length": "none"})", httpNoContent, 204, nullptr, ""},
        {"not found", R"({"status": 404, "body": "gone"})", httpFailed, 404, nullptr, ""},
        {"offered file",
         R"({"status": 200, "body": "MZ", "headers": [["Content-Disposition", "attachment; filename=Setup.exe"]]})",
         httpReady, 200, "MZ", "Setup.exe"},
        {"cut mid-way", R"({"status": 200, "body": "0123456789abcdef", "mode": "cut"})", httpFailed, 200, nullptr, ""},
        // The header claims 17 MiB; the client refuses before any body byte arrives.
        {"oversized", R"({"status": 200, "length": 17825792, "mode": "stall"})", httpFailed, 200, nullptr, ""},
        // "X-Note: " and the line end make the lines 512 and 511 bytes long.
        {"header line too long",
         R"({"status": 200, "body": "x", "headers": [["X-Note", ")" + std::string(502, 'n') + R"("]]})", httpFailed,
         200, nullptr, ""},
        {"header line just short enough",
         R"({"status": 200, "body": "x", "headers": [["X-Note", ")" + std::string(501, 'n') + R"("]]})", httpReady,
         200, "x", ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoutes(std::string(R"({"/r": [)") + c.answer + "]}");
        HttpClient client;
        const Fetch fetch = pollUntilSettled(client, server.port(), "r", true);
        EXPECT_EQ(fetch.state, c.state);
        EXPECT_EQ(client.statusCode(), c.status);
        EXPECT_EQ(fetch.gotBody, c.body != nullptr);
        if (c.body) {
            EXPECT_EQ(fetch.body, c.body);
        }
        if (c.state == httpReady) {
            EXPECT_STREQ(client.fileName(), c.fileName);
        }
        // Final states stay until reset, which makes the client ready again.
        EXPECT_EQ(client.poll("127.0.0.1", server.port(), nullptr, nullptr, true, "r"), c.state);
        client.reset();
        EXPECT_EQ(client.state(), httpIdle);
    }
}

TEST_F(HttpClientTest, SendsThePathWithBlanksEscaped)
{
    server.setRoutes(R"({"/checkNews.php": [{"status": 204, "length": "none"}]})");
    HttpClient client;
    EXPECT_EQ(pollUntilSettled(client, server.port(), "checkNews.php?A=b c", true).state, httpNoContent);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The blank becomes %20 while the question mark and equals sign stay, and the host is sent
    // with its port.
    EXPECT_EQ(requests[0], "GET /checkNews.php?A=b%20c HTTP/1.1|127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(HttpClientTest, WaitsForPermissionBeforeTheBody)
{
    server.setRoutes(
        R"({"/u": [{"status": 200, "body": "0123456789", "headers": [["Content-Disposition", "attachment; filename=\"Setup 2.exe\""]]}]})");
    HttpClient client;
    Fetch fetch = pollUntilSettled(client, server.port(), "u", false);
    ASSERT_EQ(fetch.state, httpAwaitingPermission);
    EXPECT_STREQ(client.fileName(), "Setup 2.exe");
    // The length and the file name come from the header, so they are known while the body is still
    // held back.
    EXPECT_EQ(client.total(), 10);
    EXPECT_FALSE(fetch.gotBody);
    // No reset lies between: the waiting request goes on to its body once a poll allows it.
    fetch = pollUntilSettled(client, server.port(), "u", true);
    EXPECT_EQ(fetch.state, httpReady);
    EXPECT_EQ(fetch.body, "0123456789");
    EXPECT_EQ(client.percent(), 100);
}

TEST_F(HttpClientTest, StallsEndWhenTheOwnerStops)
{
    // Stalled while waiting for the owner's permission, and in the middle of the body.
    struct Stall {
        const char* answer;
        bool allowBody;
        int32_t state;
        bool destroy; // the editor closes instead of resetting the client
    };
    const Stall stalls[] = {
        {R"({"status": 200, "body": "0123456789"})", false, httpAwaitingPermission, false},
        {R"({"status": 200, "length": 10, "mode": "stall"})", true, httpReceivingBody, false},
        {R"({"status": 200, "length": 10, "mode": "stall"})", true, httpReceivingBody, true},
    };
    for (const Stall& s : stalls) {
        SCOPED_TRACE(s.answer);
        server.setRoutes(std::string(R"({"/s": [)") + s.answer + R"(], "/ok": [{"body": "fine"}]})");
        auto client = std::make_unique<HttpClient>();
        int32_t state = httpIdle;
        // Stopping at httpFailed too lets a broken client fail the check below at once, not after
        // all the steps.
        for (int step = 0; step < 20'000 && state != s.state && state != httpFailed; ++step) {
            state = client->poll("127.0.0.1", server.port(), nullptr, nullptr, s.allowBody, "s");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(state, s.state);
        if (s.destroy) {
            // The dot calls the reset of unique_ptr, which destroys the client in the middle of
            // its request; the arrow further down calls the client's own reset.
            client.reset();
            continue;
        }
        client->reset();
        EXPECT_EQ(client->state(), httpIdle);
        // An abandoned request must leave nothing behind that spoils the next one on the same
        // client.
        const Fetch next = pollUntilSettled(*client, server.port(), "ok", true);
        EXPECT_EQ(next.state, httpReady);
        EXPECT_EQ(next.body, "fine");
    }
}

TEST_F(HttpClientTest, AStalledRequestFailsAtItsTimeLimit)
{
    server.setRoutes(R"({"/s": [{"status": 200, "length": 10, "mode": "stall"}]})");
    // Long enough for the header to come in on a loaded machine: the status is the header's.
    HttpClient client(HttpTimeLimits{1'000, 2'000});
    EXPECT_EQ(pollUntilSettled(client, server.port(), "s", true).state, httpFailed);
    EXPECT_EQ(client.statusCode(), 200);
}

TEST(HttpClientNoServer, RefusedConnectionFails)
{
    // A port that was just free: nothing listens there.
    test::TemporaryFolder folder;
    uint16_t port = 0;
    {
        // The server's destructor waits for its process to end, so the port is closed again when
        // the scope is left.
        test::LocalHttpServer gone(folder.path());
        port = gone.port();
    }
    HttpClient client;
    EXPECT_EQ(pollUntilSettled(client, port, "r", true).state, httpFailed);
    // No header ever came in, so there is no status to report.
    EXPECT_EQ(client.statusCode(), 0);
}

} // namespace
