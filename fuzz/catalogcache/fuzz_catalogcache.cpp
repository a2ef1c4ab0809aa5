// Reads any bytes as a catalog cache file ("Data.odb"), then sorts, searches and names the
// records it kept: counts and sizes that do not fit the file must leave the catalog empty.

#include "content/Catalog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace orvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_catalogcache-" + std::to_string(::getpid()) + ".odb";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    Catalog catalog;
    const int32_t nameLength = size > 0 ? 3 + data[0] % 140 : 125;
    catalog.init(nameLength, nullptr, ".fxp", true, 1, path.c_str());
    catalog.sort();
    char name[Catalog::kPathCapacity];
    for (int32_t i = 0; i < catalog.count(); ++i) {
        if (!catalog.name(i, name, sizeof name))
            __builtin_trap();
        if (std::strlen(catalog.entry(i)->name) >= static_cast<size_t>(catalog.nameLength()))
            __builtin_trap(); // every kept name is terminated inside its record
        catalog.find("%s", catalog.entry(i)->type, name);
    }
    catalog.add("Category", nullptr, nullptr, kCatalogFolder);
    catalog.remove("%s", kCatalogFolder, "Category");
    return 0;
}
