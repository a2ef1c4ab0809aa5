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

void DelayLine::sweep(const float* targets, const float* inputs, float* echoes, int32_t n)
{
    if (!buffer_ || n <= 0)
        return;
    // The line's state in locals: the stores to echoes and the buffer could otherwise alias it.
    const float limit = static_cast<float>(length_);
    // current + (target - current) glide, gathered as current (1 - glide) + glide target: the
    // recursion from one sample to the next is then one multiply and one add.
    const float glide = glideCoefficient_, keep = 1.0f - glideCoefficient_, feedback = feedback_;
    float* const buffer = buffer_;
    const int32_t length = length_;
    int32_t position = position_;
    // Targets limited to 0..length (NaN to 0); the current delay, a blend of such values,
    // stays inside too.
    auto limited = [limit](float x) { return std::min(limit, std::max(0.0f, x)); };
    float current = limited(initialised_ ? current_ : targets[0]);
    float target = target_;
    for (int32_t i = 0; i < n; ++i) {
        target = limited(targets[i]);
        current = current * keep + glide * target;
        const int32_t whole = static_cast<int32_t>(current);
        int32_t ia = position - whole;
        ia += ia < 0 ? length : 0;
        int32_t ib = ia - 1;
        ib += ib < 0 ? length : 0;
        const float a = buffer[ia], b = buffer[ib];
        const float echo = b + (1.0f - (current - static_cast<float>(whole))) * (a - b);
        echoes[i] += echo;
        buffer[position] = inputs[i] + feedback * echo + kDenormalGuard;
        position = position + 1 < length ? position + 1 : 0;
    }
    position_ = position;
    current_ = current;
    target_ = target;
    initialised_ = true;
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
