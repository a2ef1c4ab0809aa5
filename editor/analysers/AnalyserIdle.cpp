/*
 * Passes new analyser data from the feed to whichever views are given and tells the caller whether
 * anything needs drawing. Spectrum data goes through the member window_, while the oscilloscope
 * gets the feed's ring itself.
 */
#include "editor/analysers/AnalyserIdle.h"

#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"

namespace orvan {

bool AnalyserIdle::step(AnalyserFeed& feed, SpectrumView* spectrum, Oscilloscope* oscilloscope)
{
    bool dirty = false;
    if (spectrum) {
        switch (feed.takeSpectrum(window_)) {
        case AnalyserFeed::SpectrumUpdate::Window:
            spectrum->setInput(window_, AnalyserFeed::kSpectrumWindow);
            dirty = true;
            break;
        case AnalyserFeed::SpectrumUpdate::Cleared:
            spectrum->setInput(nullptr, AnalyserFeed::kSpectrumWindow);
            dirty = true;
            break;
        case AnalyserFeed::SpectrumUpdate::None:
            break;
        }
    }
    const uint32_t blocks = feed.blocksFed();
    if (oscilloscope && blocks != blocksSeen_) {
        oscilloscope->setBuffer(feed.ring(), AnalyserFeed::kRingSize, feed.window(), feed.writeIndex());
        dirty = true;
    }
    // Kept up to date even without an oscilloscope, so one that appears later waits for the next
    // block.
    blocksSeen_ = blocks;
    return dirty;
}

} // namespace orvan
