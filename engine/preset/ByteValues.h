#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan::preset {

// One byte of a preset section and the value to give it; sound designs are tables of these.
struct ByteValue {
    int byte;
    int8_t value;
};

template <size_t N>
void setBytes(int8_t* section, const ByteValue (&values)[N])
{
    for (const ByteValue& v : values)
        section[v.byte] = v.value;
}

} // namespace orvan::preset
