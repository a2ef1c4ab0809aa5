/*
 * Runs a Python script as a child process and talks to it through a pipe and two files in the
 * given folder. The constructor blocks until the child has printed its port; after that setRoutes
 * replaces the file of answers and requests reads the log. The destructor ends the child and waits
 * for it. A start that fails throws nothing and leaves the port at 0.
 */
#pragma once

#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvan::test {

// The scripted server of data/http_server.py on 127.0.0.1, in a folder of its own: the
// test writes its answers as JSON with setRoutes and reads back the requests it received.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::string& folder) : folder_(folder)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Only the copy on standard output stays open in the child, so the pipe ends when the
        // child does.
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string script = std::string(ORVAN_SOURCE_DIR) + "/tests/platform/data/http_server.py";
        std::vector<char*> argv = {const_cast<char*>("python3"), script.data(), folder_.data(), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string line;
        char c;
        // The parent's own writing end is closed by now, so a child that dies before its line is
        // complete ends this loop instead of blocking it.
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        std::sscanf(line.c_str(), "PORT %hu", &port_);
    }
    ~LocalHttpServer()
    {
        // A pid of -1 must not get here, as kill would then signal every process it may reach.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    uint16_t port() const { return port_; }
    const std::string& folder() const { return folder_; }

    void setRoutes(const std::string& json) const
    {
        const std::string temporary = folder_ + "/routes.json.new";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the rename puts it in place in one step.
        std::ofstream(temporary) << json;
        std::rename(temporary.c_str(), (folder_ + "/routes.json").c_str());
    }
    // "GET /path HTTP/1.1|host:port" for every request so far.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream log(folder_ + "/requests.log");
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

} // namespace orvan::test
