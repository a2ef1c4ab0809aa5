// Scans the input as an archive from memory and extracts every listed entry, by list
// position, by name and by a pattern.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    orvan::File file;
    orvan::ZipEntry* first = file.openMemory(copy.data(), int32_t(copy.size()));
    for (orvan::ZipEntry* entry = first; entry; entry = entry->next) {
        int32_t length = 0;
        orvan::File::release(file.extractEntry(entry, &length));
        orvan::File::release(file.extract("%s", &length, entry->name));
    }
    int32_t length = 0;
    orvan::File::release(file.extract("#.*\\!Info\\.oed$", &length));
    (void)file.unpackedSize();

    // The same bytes scrambled with a key: the reader must stay inside them as well.
    file.setScrambleKey(orvan::ScrambleKey::skin);
    for (orvan::ZipEntry* entry = file.openMemory(copy.data(), int32_t(copy.size())); entry; entry = entry->next) {
        orvan::File::release(file.extractEntry(entry, &length));
    }
    return 0;
}
