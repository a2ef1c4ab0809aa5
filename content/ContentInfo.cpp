/*
 * Turns the info texts of packages into records and keeps them in one process-wide linked list.
 * parseContentInfo looks for the text's id in the list first and appends a new record, filled by
 * readContentInfo, only when the id is unknown. findContentInfo then looks records up by name, for
 * which reduceContentName cuts a path or file name down to its base. The pointers handed out lead
 * into the list itself and hold until freeContentInfoList runs.
 */
#include "content/ContentInfo.h"

#include "platform/TextHelpers.h"

#include <cstdlib>
#include <cstring>

namespace orvan {
namespace {

ContentInfo* listHead = nullptr;

// Copies a field up to the delimiter (not past end), underscores turned into blanks; returns
// the position after the delimiter or end.
const char* takeField(char* out, size_t outSize, const char* p, const char* end, char delimiter)
{
    size_t n = 0;
    while (p < end && *p != delimiter) {
        // Characters that no longer fit are skipped but still consumed, so a long field is cut
        // while the next one starts in its right place.
        if (n + 1 < outSize)
            out[n++] = *p == '_' ? ' ' : *p;
        ++p;
    }
    out[n] = 0;
    return p < end ? p + 1 : p;
}

} // namespace

ContentInfo* contentInfoList() { return listHead; }

void freeContentInfoList()
{
    while (listHead) {
        ContentInfo* next = listHead->next;
        std::free(listHead);
        listHead = next;
    }
}

// The leading digits; a run too long for the id wraps around rather than overflowing.
static int32_t readInfoId(const char*& p, const char* end)
{
    uint32_t digits = 0;
    while (p < end && *p >= '0' && *p <= '9')
        digits = digits * 10u + uint32_t(*p++ - '0');
    return static_cast<int32_t>(digits);
}

ContentInfo* parseContentInfo(const char* text, int32_t length)
{
    if (!text || length < 0)
        return nullptr;
    if (length > kContentInfoTextLimit)
        length = kContentInfoTextLimit;
    const char* p = text;
    const char* end = text + length;
    // A UTF-8 byte order mark left in place would stop readInfoId at once and give id 0.
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    const int32_t id = readInfoId(p, end);

    // tail ends at the last next pointer, or at listHead for an empty list, so appending needs no
    // special case.
    ContentInfo** tail = &listHead;
    for (ContentInfo* info = listHead; info; info = info->next) {
        if (info->id == id)
            return info;
        tail = &info->next;
    }
    auto* info = static_cast<ContentInfo*>(std::calloc(1, sizeof(ContentInfo)));
    if (!info)
        return nullptr;
    *tail = info;
    // This clears the whole record, next included, which is harmless only because the new record
    // is the last one.
    readContentInfo(text, length, *info);
    return info;
}

void readContentInfo(const char* text, int32_t length, ContentInfo& out)
{
    std::memset(&out, 0, sizeof out);
    if (!text || length < 0)
        return;
    if (length > kContentInfoTextLimit)
        length = kContentInfoTextLimit;
    const char* p = text;
    const char* end = text + length;
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    ContentInfo* info = &out;
    info->id = readInfoId(p, end);

    // p is the separator s; the version digits stand at s+1, s+3 and s+5.
    auto digit = [&](ptrdiff_t at) { return p + at < end && p[at] >= '0' && p[at] <= '9' ? p[at] - '0' : 0; };
    // A missing digit counts as 0. With "12 1.2.3 My_Pad", p stands at the first blank, the
    // version becomes 1230 and the name starts at p + 7.
    info->version = digit(1) * 1000 + digit(3) * 100 + digit(5) * 10;
    const char* q = end - p > 7 ? p + 7 : end;
    q = takeField(info->name, sizeof info->name, q, end, ' ');
    q = takeField(info->author, sizeof info->author, q, end, ' ');
    q = takeField(info->keyName, sizeof info->keyName, q, end, ' ');
    // The description runs up to byte 0x89, the first of a PNG signature, so the picture needs no
    // length field.
    const char* image = q;
    while (image < end && static_cast<uint8_t>(*image) != 0x89)
        ++image;
    takeField(info->description, sizeof info->description, q, image, '\x89');
    if (image < end) {
        const size_t n = static_cast<size_t>(end - image) < sizeof info->image ? static_cast<size_t>(end - image)
                                                                                : sizeof info->image;
        std::memcpy(info->image, image, n);
    }
}

void reduceContentName(char* out, int32_t outSize, const char* name)
{
    const char* base = std::strrchr(name, '/');
    if (!base)
        base = std::strrchr(name, ':');
    base = base ? base + 1 : name;
    copyBounded(out, base, static_cast<size_t>(outSize));
    // "Skins/Pad.osk" gives "Pad", while "Pad.v2" keeps its ending because ".v2" is only three
    // characters long.
    const char* dot = std::strrchr(out, '.');
    if (dot && std::strlen(dot) == 4)
        out[dot - out] = 0;
}

ContentInfo* findContentInfo(const char* text)
{
    for (ContentInfo* info = listHead; info; info = info->next)
        if (compareNoCase(info->name, text) == 0)
            return info;
    for (ContentInfo* info = listHead; info; info = info->next)
        if (compareNoCase(info->keyName, text) == 0)
            return info;
    return nullptr;
}

} // namespace orvan
