#include "engine/effects/analogphaser/AnalogPhaser.h"

#include "engine/effects/analogphaser/PhaserAdapter.h"

namespace orvan {

namespace {

// Module parameter -> engine parameter, value sent = scale x p (x p again when squared) + offset.
struct Mapping {
    int32_t engine;
    float scale, offset;
    bool squared;
};
constexpr Mapping kMappings[AnalogPhaser::kParameterCount] = {
    {PhaserEngine::kCutoff, 20000.0f, 0.0f, true}, // 20000 Hz at 1: the low-pass is off
    {PhaserEngine::kStages, 15.0f, 1.01f, false},
    {PhaserEngine::kSweepLow, 16000.0f, 0.0f, false},
    {PhaserEngine::kSweepHigh, 16000.0f, 0.0f, false},
    {PhaserEngine::kRate, 5.0f, 0.0f, false},
    {PhaserEngine::kFeedback, 1.998f, -0.999f, false},
    {PhaserEngine::kStereoPhase, 180.0f, 0.0f, false},
};

} // namespace

AnalogPhaser::AnalogPhaser()
{
    setName("aa phaser");
    setDryWet(1.0f, 1.0f);
    rebuild();
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, kDefaults[i]);
}

AnalogPhaser::~AnalogPhaser() = default;

int32_t AnalogPhaser::engineParameter(int32_t index) { return kMappings[index].engine; }

float AnalogPhaser::mappedValue(int32_t index, float p)
{
    const Mapping& m = kMappings[index];
    return (m.squared ? p * p : p) * m.scale + m.offset;
}

// A new processor at the module's rate and block size; the unit is active exactly when it
// could be built.
void AnalogPhaser::rebuild()
{
    processor_.reset();
    processor_ = createPhaserAdapter(sampleRate(), blockSize());
    setActiveFlag(processor_ != nullptr);
    if (processor_) {
        processor_->setSampleRate(sampleRate());
        processor_->setBlockSize(blockSize());
    }
}

void AnalogPhaser::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    parameters_[index].store(value, std::memory_order_relaxed);
    if (processor_)
        processor_->setParameter(engineParameter(index), mappedValue(index, value));
}

void AnalogPhaser::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!processor_ || frames <= 0 || !input || !output || !input[0] || !input[1] || !output[0] || !output[1])
        return;
    processor_->setParameter(PhaserEngine::kDry, dry());
    processor_->setParameter(PhaserEngine::kWet, wet());
    processor_->processReplacing(input, output, frames);
}

// Runs off the audio thread (engine resets hold the audio lock). A unit left without a
// processor by an earlier failure tries again here.
void AnalogPhaser::reset()
{
    rebuild();
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, parameter(i));
}

bool AnalogPhaser::setSampleRate(float rate)
{
    if (rate != sampleRate()) {
        Module::setSampleRate(rate);
        if (processor_)
            processor_->setSampleRate(rate);
    }
    return isActive();
}

void AnalogPhaser::setBlockSize(int32_t frames)
{
    if (frames == blockSize())
        return;
    Module::setBlockSize(frames);
    if (processor_)
        processor_->setBlockSize(frames);
}

} // namespace orvan
