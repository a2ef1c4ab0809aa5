/*
 * Gives the platform tests a scratch folder that goes away with its object, whole-file reads and
 * writes, and a way to run outside programs. A run sends the child's standard output through a
 * pipe, collects it to the end and then waits for the exit status.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvan::test {

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the finished name
    // is read back from it.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

int run(const std::vector<std::string>& argv, std::string* output, const std::string& workingFolder)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent has to give up its write end as well; while that stays open, the read loop below
    // never sees the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string collected;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        collected.append(buffer, size_t(got));
    ::close(pipeFds[0]);
    if (spawned != 0)
        return -1;
    // The pipe is drained before this wait, because a child with more output than the pipe holds
    // would block on writing and never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = collected;
    // A child ended by a signal has no exit status and gives -1, as a failed start does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvan::test
