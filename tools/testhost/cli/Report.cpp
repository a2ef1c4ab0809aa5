/*
 * Prints a plugin's warnings and violations to stdout and returns true once at least one violation
 * was counted; warnings alone leave the result false.
 */
#include "tools/testhost/Plugin.h"
#include "tools/testhost/cli/Commands.h"

#include <cstdio>

namespace orvan::testhost::cli {

bool reportChecks(Plugin& plugin)
{
    for (const auto& w : plugin.warnings())
        std::printf("warning: %s\n", w.c_str());
    for (const auto& v : plugin.violations())
        std::printf("VIOLATION (%s, block %lld): %s\n", violationKindName(v.kind), static_cast<long long>(v.block),
                    v.message.c_str());
    const size_t total = plugin.violationTotal();
    // With 3 entries listed but 10 counted, this line adds the 10.
    if (total > plugin.violations().size())
        std::printf("VIOLATION: %zu in all\n", total);
    return total > 0;
}

} // namespace orvan::testhost::cli
