#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvan {

// The local paths of a text/uri-list: file URIs only (no host, "localhost" or this
// machine's name), percent-decoded, symbolic links resolved to their targets; comments,
// other schemes, paths with a NUL and paths of 1,024 bytes or more are left out.
std::vector<std::string> pathsFromUriList(std::string_view list);

} // namespace orvan
