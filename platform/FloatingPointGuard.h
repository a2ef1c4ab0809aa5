#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define ORVAN_X86 1
#endif

namespace orvan {

// Scoped floating-point state guards. Each guard lives on the stack of the thread that
// changes the state and restores that thread's register exactly, so guards nest and
// threads never share a save slot.

enum class X87Precision : int32_t { Single = 0, Double = 1, Extended = 2 };

inline uint16_t readX87ControlWord()
{
#ifdef ORVAN_X86
    uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
#else
    return 0;
#endif
}

inline void loadX87ControlWord(uint16_t word)
{
#ifdef ORVAN_X86
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

// The x87 control word with all exceptions masked and the given precision and rounding.
inline uint16_t makeX87ControlWord(uint16_t from, X87Precision precision, bool truncate, bool unmask)
{
    uint16_t word = static_cast<uint16_t>((from | 0x3F) & ~0xF00);
    if (precision == X87Precision::Double)
        word |= 0x200;
    else if (precision == X87Precision::Extended)
        word |= 0x300;
    if (truncate)
        word |= 0xC00;
    if (unmask)
        word &= static_cast<uint16_t>(~0x0D); // invalid, denormal operand, zero divide
    return word;
}

class X87ControlGuard {
public:
    X87ControlGuard(X87Precision precision, bool truncate, bool unmask = false)
        : saved_(readX87ControlWord())
    {
        loadX87ControlWord(makeX87ControlWord(saved_, precision, truncate, unmask));
    }
    ~X87ControlGuard() { loadX87ControlWord(saved_); }
    X87ControlGuard(const X87ControlGuard&) = delete;
    X87ControlGuard& operator=(const X87ControlGuard&) = delete;

private:
    uint16_t saved_;
};

inline uint32_t readMxcsr()
{
#ifdef ORVAN_X86
    return _mm_getcsr();
#else
    return 0;
#endif
}

inline void loadMxcsr(uint32_t value)
{
#ifdef ORVAN_X86
    _mm_setcsr(value);
#else
    (void)value;
#endif
}

// Sets MXCSR (the engine passes 0x1F80: all exceptions masked, round to nearest, no
// flush-to-zero) and restores the caller's register bit for bit on exit, its
// denormals-are-zero and flush-to-zero bits included.
class MxcsrGuard {
public:
    explicit MxcsrGuard(uint32_t value = 0x1F80) : saved_(readMxcsr())
    {
        if ((saved_ & ~0x3Fu) != value)
            loadMxcsr(value);
    }
    ~MxcsrGuard() { loadMxcsr(saved_); }
    MxcsrGuard(const MxcsrGuard&) = delete;
    MxcsrGuard& operator=(const MxcsrGuard&) = delete;

private:
    uint32_t saved_;
};

} // namespace orvan
