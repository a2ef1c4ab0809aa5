#pragma once

#include <cstdint>

namespace orvan {

// The parsed info text of a skin or expansion package.
struct ContentInfo {
    ContentInfo* next;
    int32_t id;
    int32_t version; // major * 1000 + minor * 100 + patch * 10
    char name[64];
    char author[64];
    char keyName[64]; // the alias, also the name of the content's icon
    char description[64];
    uint8_t image[4096]; // a PNG picture, zero-filled when absent
};

constexpr int32_t kContentInfoTextLimit = 8192;

// The process-wide list, in order of creation; null when empty.
ContentInfo* contentInfoList();
void freeContentInfoList();

// Finds or creates the record of the text's id; a record is never updated once created.
// Null only when a new record cannot be allocated.
ContentInfo* parseContentInfo(const char* text, int32_t length);
// Parses the text into out alone (next is null), whatever records the list holds.
void readContentInfo(const char* text, int32_t length, ContentInfo& out);

// The base of a content name: the part after the last "/" (else after the last ":"),
// without a final extension of exactly three characters.
void reduceContentName(char* out, int32_t outSize, const char* name);

// The first record whose name equals text, else the first whose key name does
// (case-insensitively); null when none.
ContentInfo* findContentInfo(const char* text);

} // namespace orvan
