/*
 * Parses the command line and returns the exit status of the chosen command. Usage errors and run
 * errors both end with 2, apart from the 1 of a broken host rule, but only the former print the
 * usage text.
 */
#include "tools/testhost/cli/Commands.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    using namespace orvan::testhost::cli;
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvan-host: %s\n%s", e.what(), usage());
        return 2;
    }
    try {
        if (options.command == "info")
            return runInfo(options);
        if (options.command == "edit")
            return runEdit(options);
        if (options.command == "render")
            return runRender(options);
        // Only "bench" is left, since parseOptions refuses unknown commands.
        return runBench(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvan-host: %s\n", e.what());
        return 2;
    }
}
