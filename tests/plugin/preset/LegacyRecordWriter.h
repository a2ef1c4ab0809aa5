/*
 * Builds old-layout preset or bank records byte by byte and lists which old byte or text lands
 * where in a PresetRecord. The writer owns one buffer whose size and zero fill are settled at
 * construction, and the two mapping functions return plain offset tables. writeLegacyFrom walks
 * both tables in reverse, reading the record side of each row and writing the legacy side through
 * the writer. The same bank flag belongs in the writer and the mappings, since the bank rows are
 * listed only when it is set.
 */
#pragma once

// Old fixed preset and bank records written field by field at the offsets of the old layout,
// and the byte mapping from those records into the preset record, row by row as the format
// documents it (kept apart from the importer's own tables).

#include "plugin/model/PresetRecord.h"
#include "plugin/legacy/LegacyLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvan::test {

class LegacyRecordWriter {
public:
    // Everything but the version byte starts as zero, so a test sets only the fields it cares
    // about and text fields are terminated by the fill.
    explicit LegacyRecordWriter(bool bank, int version = legacy::kLastVersion)
        : bytes_(bank ? legacy::kBankRecordBytes : legacy::kPresetRecordBytes, 0)
    {
        byte(legacy::kVersion, version);
    }

    LegacyRecordWriter& byte(int32_t offset, int value)
    {
        // The checked access throws on an offset past the end; a negative offset turns into a huge
        // size_t and throws too. The value keeps its low eight bits, so -1 is stored as 255.
        bytes_.at(size_t(offset)) = uint8_t(value);
        return *this;
    }
    LegacyRecordWriter& word(int32_t offset, int value) // little-endian
    {
        // 0x1234 at offset 10 puts 0x34 at 10 and 0x12 at 11.
        return byte(offset, value & 0xFF).byte(offset + 1, (value >> 8) & 0xFF);
    }
    LegacyRecordWriter& text(int32_t offset, std::string_view s)
    {
        // No terminator is written and the width of the field is not checked. A shorter text over
        // a longer one leaves the old tail in place.
        for (size_t i = 0; i < s.size(); ++i)
            byte(offset + int32_t(i), s[i]);
        return *this;
    }
    // The slot itself is not checked, only the final offset against the buffer.
    LegacyRecordWriter& osc(int slot, int32_t field, int value) { return byte(legacy::oscBase(slot) + field, value); }
    LegacyRecordWriter& layer(int index, int32_t field, int value) { return byte(legacy::layerBase(index) + field, value); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// One old byte copied unchanged into one record byte.
struct MappedByte {
    int32_t legacy;
    int32_t record;
};

// Every plain byte copy of the import (texts, insert parameters, steps and computed bytes
// aside), as absolute offsets.
inline std::vector<MappedByte> legacyByteMapping(bool bank)
{
    std::vector<MappedByte> m;
    // The record side is always contiguous; only the legacy side can skip. With a stride of 2, a
    // start of 348 and a count of 4, bytes 348, 350, 352 and 354 fill four neighbouring record
    // bytes.
    auto run = [&](int32_t legacyAt, size_t recordAt, int count, int legacyStride = 1) {
        for (int n = 0; n < count; ++n)
            m.push_back({legacyAt + n * legacyStride, int32_t(recordAt) + n});
    };
    const size_t prop = offsetof(PresetRecord, prop);
    run(908, prop + 32, 1);
    run(930, prop + 33, 1);
    run(953, prop + 34, 1);
    for (int i = 0; i < 4; ++i) {
        // Old oscillator blocks are 56 bytes from 28 on, so slot 1 starts at 84 and the four end
        // at 252, where the layers begin. The name at a + 4 is left to legacyTextMapping.
        const int32_t a = 28 + 56 * i;
        const size_t o = offsetof(PresetRecord, osc) + size_t(61 * i);
        run(a + 2, o + 0, 2);
        // This byte sits outside the oscillator block, in an array with one entry per slot: slot 2
        // reads 1192. The row from 954 works the same way.
        run(1190 + i, o + 2, 1);
        run(a + 36, o + 35, 4);
        run(a + 0, o + 39, 2);
        run(a + 40, o + 41, 12);
        run(954 + i, o + 53, 1);
        run(a + 52, o + 54, 4);
        run(a + 34, o + 58, 2);
    }
    for (int i = 0; i < 4; ++i) {
        // Layers start at 252, 416, 580 and 744.
        const int32_t b = 252 + 164 * i;
        const size_t l = offsetof(PresetRecord, layer) + sizeof(LayerSection) * size_t(i);
        auto at = [&](size_t member) { return l + member; };
        run(b + 0, at(offsetof(LayerSection, prop)), 2);
        run(b + 162, at(offsetof(LayerSection, prop)) + 2, 1);
        run(b + 4, at(offsetof(LayerSection, srcs)), 4);
        run(b + 8, at(offsetof(LayerSection, filter)), 16);
        run(b + 24, at(offsetof(LayerSection, amp)), 12);
        run(b + 160, at(offsetof(LayerSection, amp)) + 12, 2);
        run(b + 36, at(offsetof(LayerSection, bb)), 1);
        run(b + 40, at(offsetof(LayerSection, bb)) + 1, 4);
        // Record bytes 37, 39 and 40 of the gate get nothing from these rows.
        run(b + 52, at(offsetof(LayerSection, tranceGate)) + 32, 5);
        run(b + 58, at(offsetof(LayerSection, tranceGate)) + 38, 1);
        run(b + 60, at(offsetof(LayerSection, tranceGate)) + 41, 4);
        run(b + 64, at(offsetof(LayerSection, tranceGate)) + 45, 4);
        run(b + 68, at(offsetof(LayerSection, delay)), 8);
        for (int j = 0; j < 2; ++j) {
            // The old layout interleaves the two LFOs, while the record keeps them as separate
            // blocks of 22 bytes. Hence j moves the source by one byte and the target by a whole
            // block.
            const size_t lfo = at(offsetof(LayerSection, lfo)) + 22 * size_t(j);
            run(b + 76 + j, lfo + 0, 1);
            run(b + 78 + j, lfo + 1, 1);
            run(b + 80 + j, lfo + 2, 1);
            run(b + 82 + j, lfo + 3, 1);
            run(b + 96 + j, lfo + 4, 4, 2);
            run(b + 148 + j, lfo + 8, 6, 2);
            run(b + 84 + j, lfo + 14, 6, 2);
            run(b + 38 + j, lfo + 20, 1);
        }
        run(b + 104, at(offsetof(LayerSection, portamento)), 1);
        run(b + 106, at(offsetof(LayerSection, portamento)) + 1, 1);
        run(b + 114, at(offsetof(LayerSection, keyZone)), 2);
        const size_t arp = at(offsetof(LayerSection, arpeggiator));
        run(b + 108, arp + 32, 2);
        run(b + 107, arp + 34, 1);
        run(b + 110, arp + 35, 4);
        run(b + 105, arp + 39, 1);
    }
    run(910, offsetof(PresetRecord, masterDelay), 8);
    run(918, offsetof(PresetRecord, reverb), 8);
    run(926, offsetof(PresetRecord, masterFilter), 4);
    run(934, offsetof(PresetRecord, filterModifier), 8);
    run(942, offsetof(PresetRecord, ampModifier), 8);
    run(952, offsetof(PresetRecord, vibrato), 1);
    run(950, offsetof(PresetRecord, vibrato) + 1, 1);
    run(951, offsetof(PresetRecord, vibrato) + 2, 1);
    run(958, offsetof(PresetRecord, pitchBend), 2);
    run(1002, offsetof(PresetRecord, portamento), 1);
    run(1004, offsetof(PresetRecord, portamento) + 1, 1);
    // Old slots are four bytes apart but only three are copied; the record packs them. Slot 2
    // takes 970 to 972 into modSlot bytes 6 to 8.
    for (int k = 0; k < 10; ++k)
        run(962 + 4 * k, offsetof(PresetRecord, modSlot) + 3 * size_t(k), 3);
    run(1180, offsetof(PresetRecord, globalLfo), 10);
    const size_t arp = offsetof(PresetRecord, arpeggiator);
    run(1006, arp + 32, 2);
    run(1005, arp + 34, 1);
    run(1008, arp + 35, 4);
    run(1003, arp + 39, 1);
    const size_t tg = offsetof(PresetRecord, tranceGate);
    run(1074, tg + 32, 5);
    run(1080, tg + 38, 1);
    run(1082, tg + 41, 8);
    // Rows of 5 old bytes spread into rows of 7, with nothing copied to +0 and +4. Row 1 reads
    // 1059 to 1061 into bytes 8 to 10 and 1062 to 1063 into 12 and 13.
    for (int i = 0; i < 4; ++i) {
        const size_t f = offsetof(PresetRecord, featureMatrix) + 7 * size_t(i);
        run(1054 + 5 * i, f + 1, 3);
        run(1057 + 5 * i, f + 5, 2);
    }
    if (bank) {
        const size_t bp = offsetof(PresetRecord, bank);
        run(1356, bp + 0, 14);
        run(1764, bp + 270, 8);
        run(1564, bp + 278, 4);
        run(1760, bp + 282, 3);
    }
    return m;
}

// Old texts: at most `chars` characters into a field of the record.
struct MappedText {
    int32_t legacy;
    int32_t legacyBytes;
    int32_t record;
    int32_t chars;
};

inline std::vector<MappedText> legacyTextMapping(bool bank)
{
    std::vector<MappedText> t = {
        {0, 28, int32_t(offsetof(PresetRecord, prop)), 23},
        {1164, 16, int32_t(offsetof(PresetRecord, prop) + 35), 15},
        {1100, 32, int32_t(offsetof(PresetRecord, arpeggiator)), 31},
        {1132, 32, int32_t(offsetof(PresetRecord, tranceGate)), 31},
    };
    // An oscillator name may use all 30 bytes of its old field, so it can arrive without a
    // terminator; the other rows take fewer characters than their field holds.
    for (int i = 0; i < 4; ++i)
        t.push_back({28 + 56 * i + 4, 30, int32_t(offsetof(PresetRecord, osc)) + 61 * i + 3, 30});
    if (bank) {
        const int32_t bp = int32_t(offsetof(PresetRecord, bank));
        t.push_back({1372, 64, bp + 14, 63});
        t.push_back({1436, 64, bp + 78, 63});
        t.push_back({1500, 64, bp + 142, 63});
        t.push_back({1696, 64, bp + 206, 63});
    }
    return t;
}

// A legacy record carrying what the old layout can hold of a current record (its plain
// bytes and texts; version, inserts and steps left to the caller).
inline void writeLegacyFrom(LegacyRecordWriter& w, const PresetRecord& r, bool bank)
{
    // Zero bytes are written as well, so anything set earlier at a mapped offset is lost. Values
    // that should differ from the record have to be written after this call.
    for (const MappedByte& b : legacyByteMapping(bank))
        w.byte(b.legacy, r.bytes()[b.record]);
    for (const MappedText& t : legacyTextMapping(bank)) {
        const char* s = reinterpret_cast<const char*>(r.bytes() + t.record);
        // The length is capped because a full field need not be terminated. The terminator is not
        // copied, so a clean ending relies on the writer's zero fill.
        w.text(t.legacy, std::string_view(s, strnlen(s, size_t(t.chars))));
    }
}

} // namespace orvan::test
