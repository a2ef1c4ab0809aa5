/*
 * Turns a pattern into a held expression, freeing the old one first, so a failed compile leaves
 * nothing held.
 */
#include "platform/RegexPattern.h"

namespace orvan {

void RegexPattern::compile(const char* pattern)
{
    release();
    const char* message = nullptr;
    expression_ = regexCompile(pattern, &message);
    if (!expression_)
        throw TRexParseException(message ? message : "");
}

void RegexPattern::release()
{
    regexFree(expression_);
    expression_ = nullptr;
}

} // namespace orvan
