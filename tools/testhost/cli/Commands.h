#pragma once

#include "tools/testhost/cli/Options.h"

namespace orvan::testhost {
class Plugin;
}

namespace orvan::testhost::cli {

// Each returns the exit status: 0, or 1 when the plug-in broke a host rule.
int runInfo(const Options& options);
int runRender(const Options& options);
int runBench(const Options& options);
// Opens the editor in a top-level X11 window, idles it and optionally saves what it shows.
int runEdit(const Options& options);

// Prints the violations and warnings of a plug-in; true when there was a violation.
bool reportChecks(Plugin& plugin);

} // namespace orvan::testhost::cli
