#pragma once

#include "engine/effects/analogphaser/PhaserEngine.h"
#include "engine/effects/analogphaser/PhaserProcessor.h"

#include <cstdint>
#include <memory>

namespace orvan {

// The phaser engine behind numbered parameters (PhaserEngine::Parameter), dispatched through
// tables of setters and getters.
class PhaserAdapter final : public PhaserProcessor {
public:
    PhaserAdapter() = default; // without an engine: createPhaserAdapter builds one

    void resume() override;
    void suspend() override;
    void reset() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override { blockSize_ = frames; }
    float getSampleRate() const override;
    int32_t getBlockSize() const override { return blockSize_; }
    // Both replace the outputs.
    void process(float** inputs, float** outputs, int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) const override;

    PhaserEngine& engine() { return *engine_; }

private:
    friend std::unique_ptr<PhaserProcessor> createPhaserAdapter(float sampleRate, int32_t blockSize);

    int32_t blockSize_ = 0;
    std::unique_ptr<PhaserEngine> engine_;
};

// An adapter with its engine at the rate; null when memory runs out. The block size is not
// stored: setBlockSize sets it.
std::unique_ptr<PhaserProcessor> createPhaserAdapter(float sampleRate, int32_t blockSize);

} // namespace orvan
