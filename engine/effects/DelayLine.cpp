#include "engine/effects/DelayLine.h"

#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <new>

namespace orvan {

namespace {
constexpr float kDenormalGuard = 1e-18f;
}

DelayLine::~DelayLine() { free(); }

bool DelayLine::allocate(int32_t length)
{
    if (buffer_ && length == length_)
        return true;
    free();
    initialised_ = false;
    if (length > 0)
        buffer_ = new (std::nothrow) float[static_cast<size_t>(length)]();
    length_ = buffer_ ? length : 0;
    return buffer_ != nullptr;
}

void DelayLine::free()
{
    delete[] buffer_;
    buffer_ = nullptr;
    position_ = 0;
    length_ = 0;
}

void DelayLine::clear()
{
    if (buffer_)
        std::fill(buffer_, buffer_ + length_, 0.0f);
    lowState_ = 0.0f;
    dampState_ = 0.0f;
}

float DelayLine::echo()
{
    glide();
    const float raw = readCurrent();
    const float damped = raw + (dampState_ - raw) * dampingCoefficient_;
    dampState_ = damped + kDenormalGuard;
    lowState_ += (damped - lowState_) * lowCutCoefficient_ + kDenormalGuard;
    return damped - lowState_;
}

} // namespace orvan
