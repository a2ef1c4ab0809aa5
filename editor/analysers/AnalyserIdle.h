#pragma once

#include "engine/analyser/AnalyserFeed.h"

#include <cstdint>

namespace orvan {

class Oscilloscope;
class SpectrumView;

// The editor's idle step for the analysers: takes what the audio thread handed over and
// gives it to the view that is shown, marking it dirty, so the frame draws it in this idle.
class AnalyserIdle {
public:
    // Either view may be null (its page is not shown). True when a view was marked dirty.
    bool step(AnalyserFeed& feed, SpectrumView* spectrum, Oscilloscope* oscilloscope);

private:
    uint32_t blocksSeen_ = 0;
    float window_[AnalyserFeed::kSpectrumWindow] = {};
};

} // namespace orvan
