/*
 * Asks the user for paths by running an external chooser program and reading what it prints. The
 * constructor looks for the program once; run turns the spec into an argument vector, starts the
 * child with its standard output on a pipe, reads to the end, and then collects the exit status.
 * Only an exit status of 0 with at least one non-empty line counts as a choice. The call blocks
 * until the chooser ends.
 */
#include "gui/dialogs/DesktopFileDialog.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to the child unchanged, so the chooser finds the same display and session settings as
// this process.
extern char** environ;

namespace orvan {

namespace {

constexpr size_t kMaxOutput = 1u << 20; // bytes of chosen paths we read

std::string spaced(const std::vector<std::string>& patterns)
{
    std::string text;
    for (const std::string& p : patterns)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

// The closing slash makes the chooser open inside the folder; without it the last part could be
// taken for a file name to preselect.
std::string folderArgument(const std::string& folder)
{
    if (folder.empty())
        return {};
    return folder.back() == '/' ? folder : folder + "/";
}

} // namespace

std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string list = path;
    // The last entry has no colon, so the list's end stands in for one; at then becomes size + 1
    // and the loop stops. The first match wins, as in a shell.
    for (size_t at = 0; at <= list.size();) {
        size_t colon = list.find(':', at);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string folder = list.substr(at, colon - at);
        if (!folder.empty() && folder[0] == '/') { // a relative PATH entry would depend on the host's folder
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        at = colon + 1;
    }
    return {};
}

DesktopFileDialog::DesktopFileDialog()
{
    // The order is the preference. If both searches fail, program_ is empty and tool_ stays none,
    // which run checks before using either.
    if (!(program_ = findProgram("zenity")).empty())
        tool_ = Tool::zenity;
    else if (!(program_ = findProgram("kdialog")).empty())
        tool_ = Tool::kdialog;
}

std::vector<std::string> DesktopFileDialog::arguments(const FileDialogSpec& spec) const
{
    std::vector<std::string> args{program_};
    const std::string folder = folderArgument(spec.initialFolder);
    if (tool_ == Tool::zenity) {
        args.insert(args.end(), {"--file-selection", "--title=" + spec.title});
        if (!folder.empty())
            args.push_back("--filename=" + folder);
        switch (spec.command) {
        case FileCommand::save: args.insert(args.end(), {"--save", "--confirm-overwrite"}); break;
        // A newline as separator gives one path per line, the form run splits; kdialog gets the
        // same from --separate-output.
        case FileCommand::multipleLoad: args.insert(args.end(), {"--multiple", "--separator=\n"}); break;
        case FileCommand::directory: args.push_back("--directory"); break;
        case FileCommand::load: break;
        }
        // zenity selects the first filter it is given
        const size_t n = spec.filters.size();
        // Rotates the list so that the selected filter comes first: with three filters and index 2
        // the order is 2, 0, 1. Without filters the loop never reaches the modulo. The index must
        // not be negative.
        for (size_t k = 0; k < n; ++k) {
            const FileFilter& f = spec.filters[(k + size_t(spec.selectedFilter)) % n];
            args.push_back("--file-filter=" + f.description + " | " + spaced(f.patterns));
        }
    } else if (tool_ == Tool::kdialog) {
        args.insert(args.end(), {"--title", spec.title});
        std::string filter;
        const size_t n = spec.filters.size();
        for (size_t k = 0; k < n; ++k) {
            const FileFilter& f = spec.filters[(k + size_t(spec.selectedFilter)) % n];
            // kdialog takes all filters as one argument, a line for each, such as "Sounds (*.a
            // *.b)".
            filter += (filter.empty() ? "" : "\n") + f.description + " (" + spaced(f.patterns) + ")";
        }
        // The start folder is positional and comes before the filter, so it cannot be left out
        // when none is given.
        const std::string start = folder.empty() ? "." : folder;
        switch (spec.command) {
        case FileCommand::save: args.insert(args.end(), {"--getsavefilename", start, filter}); break;
        case FileCommand::multipleLoad:
            args.insert(args.end(), {"--getopenfilename", start, filter, "--multiple", "--separate-output"});
            break;
        case FileCommand::directory: args.insert(args.end(), {"--getexistingdirectory", start}); break;
        case FileCommand::load: args.insert(args.end(), {"--getopenfilename", start, filter}); break;
        }
    }
    return args;
}

bool DesktopFileDialog::run(const FileDialogSpec& spec, std::vector<std::string>& paths)
{
    paths.clear();
    if (!available())
        return false;
    const std::vector<std::string> args = arguments(spec);
    // These pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard output
    // does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before reading, or the read would never see the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // Beyond the limit the data is read but dropped, so the child cannot block on a full
            // pipe. The check comes before the append, so output may pass the limit by less than
            // one buffer.
            if (output.size() < kMaxOutput)
                output.append(buffer, size_t(got));
        }
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    // Collects the child so that it does not remain as a zombie; a signal only restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Cancelling makes the chooser exit with a nonzero status, so it ends here with paths empty.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    // Empty lines are skipped and a last line without a newline still counts: "/a\n\n/b" gives /a
    // and /b.
    for (size_t at = 0; at < output.size();) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        if (end > at)
            paths.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return !paths.empty();
}

} // namespace orvan
