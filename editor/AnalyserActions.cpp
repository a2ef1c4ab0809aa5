/*
 * Carries the synth's analyser data, output levels, load and voice count into the skin's views and
 * controls. Binding a skin looks the controls up by name and restarts the meter clock; the idle
 * step then hands the bank's analyser settings to the feed, steps the view on the chosen page and
 * refreshes lamps and displays. Controls that a skin lacks are held as null and tested before use.
 * Lamps and displays are compared with the new reading first, so an unchanged one is not marked
 * dirty again.
 */
#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "engine/synth/EngineState.h"
#include "plugin/Synth.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

namespace orvan {

using namespace editor_names;

// The analysers and meters in the editor: what the audio thread hands over (the analyser
// feed, the output meters, the load figure, the voice count) is read here, in idle, and
// shown by the skin's views and controls.

namespace {

uint32_t steadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Cut to 32 bits, the count wraps after about 49.7 days; a difference of two ticks taken in
    // uint32_t still comes out right across the wrap.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void showDisplay(Control* control, const DisplayValue& shown)
{
    if (!control)
        return;
    // The range and precision belong to the comparison: the same number under a new maximum still
    // has to be shown again.
    if (control->minimum() == shown.minimum && control->maximum() == shown.maximum &&
        control->getPrecision() == shown.precision && control->getIntValue() == shown.value)
        return;
    // The range goes in before the value, so that the value meets the new limits and not the old
    // ones.
    control->setRange(shown.minimum, shown.maximum, shown.precision);
    control->setIntValue(shown.value);
    control->setDirty(true);
}

} // namespace

// An empty function returns the meters to the steady clock. The last tick is retaken at once,
// because a difference between readings of two clocks would give a meaningless decay.
void SynthEditor::setMeterClock(std::function<uint32_t()> clock)
{
    meterClock_ = std::move(clock);
    meterTick_ = meterClock_ ? meterClock_() : steadyMilliseconds();
}

void SynthEditor::bindAnalyserElements()
{
    // Without a frame each lookup gives null, so binding also drops pointers into a skin that is
    // gone.
    auto find = [this](const char* name) { return frame() ? findControl(name) : nullptr; };
    for (int n = 1; n <= LevelLamps::kLamps; ++n) {
        // Lamp names count from 1 and the arrays from 0: Output.vuL1 is kept in levelLamps_[0][0].
        levelLamps_[0][n - 1] = find(GroupName("Output.vuL%d", n));
        levelLamps_[1][n - 1] = find(GroupName("Output.vuR%d", n));
    }
    memoryDisplay_ = find("Mem.mem");
    loadDisplays_[0] = find("Info.CPU_nedit");
    loadDisplays_[1] = find("Info.CPU_slider");
    voiceDisplays_[0] = find("Info.Voices_nedit");
    voiceDisplays_[1] = find("Info.Voices_slider");
    // Restarting the tick keeps the time before this binding out of the first decay.
    meterTick_ = meterClock_ ? meterClock_() : steadyMilliseconds();
    // The views of a new skin start from their own defaults.
    applyAnalyserZoom();
    updateMemoryDisplay();
}

void SynthEditor::idleAnalysers()
{
    const int8_t* analyser = synth_->presetRecord().bank.analyser;
    AnalyserFeed& feed = synth_->analyserFeed();
    // The settings are read from the bank at each idle step, so a loaded preset takes effect here
    // without a notification.
    feed.setSource(analyser[kAnalyserSource]);
    feed.setHorizontalZoom(analyser[kAnalyserZoomX]);
    feed.setFreeze(analyserFreeze_ != 0);
    const bool filled = analyser[kAnalyserFilled] == 1;
    // The view whose page is not chosen is passed on as null; on a third page both are null and
    // the step gets the feed alone.
    SpectrumView* spectrum = frequencyPage_ == int(AnalyserPage::Spectrum) ? spectrum_ : nullptr;
    Oscilloscope* oscilloscope = frequencyPage_ == int(AnalyserPage::Oscilloscope) ? oscilloscope_ : nullptr;
    if (spectrum) {
        spectrum->setFilled(filled);
        spectrum->setSampleRate(synth_->sampleRate());
    }
    if (oscilloscope)
        oscilloscope->setFilled(filled);
    analyserIdle_.step(feed, spectrum, oscilloscope);
    idleLevelMeters();
    idleLoadAndVoices();
}

void SynthEditor::idleLevelMeters()
{
    // The first left lamp stands for the whole set: without it the meters are not read. Other
    // lamps may be missing one by one.
    if (!levelLamps_[0][0])
        return;
    const uint32_t now = meterClock_ ? meterClock_() : steadyMilliseconds();
    // The decay is worked out from the two ticks before the stored one is replaced, and both sides
    // share it so that they fall alike.
    const float decay = LevelLamps::decayFor(now, meterTick_);
    meterTick_ = now;
    for (int side = 0; side < 2; ++side) {
        LevelLamps& levels = lampLevels_[side];
        levels.update(synth_->meter(side), decay);
        for (int n = 0; n < LevelLamps::kLamps; ++n)
            if (Control* lamp = levelLamps_[side][n]; lamp && lamp->getValue() != levels.value[n])
                lamp->setValue(levels.value[n]);
    }
}

void SynthEditor::idleLoadAndVoices()
{
    if (loadDisplays_[0] && loadDisplays_[1]) {
        const int32_t percent = loadPercent(float(synth_->cpuLoad()));
        for (Control* display : loadDisplays_) {
            // std::clamp needs its lower limit first, and a display may have its minimum above its
            // maximum, so the two are put in order.
            const int32_t low = std::min(display->minimum(), display->maximum());
            const int32_t high = std::max(display->minimum(), display->maximum());
            // A display with range 0 to 100 that already shows 100 is left alone at 130 percent;
            // compared with 130 itself it would be marked dirty at every idle step.
            if (display->getIntValue() != std::clamp(percent, low, high)) {
                display->setIntValue(percent);
                display->setDirty(true);
            }
        }
    }
    if (voiceDisplays_[0] && voiceDisplays_[1]) {
        const DisplayValue voices = voiceDisplay(synth_->activeVoices(), synth_->presetRecord().bank.polyphony);
        for (Control* display : voiceDisplays_)
            showDisplay(display, voices);
    }
}

// The names are compared without regard to case, and an unknown one does nothing. The zoom values
// are read from the bank, not from the control, so the bank must hold the new value before this
// call.
void SynthEditor::onFrequencyControl(const char* rest, Control* control)
{
    if (!rest || !synth_)
        return;
    if (strcasecmp(rest, "type") == 0) {
        showFrequencyPage();
    } else if (strcasecmp(rest, "clear") == 0) {
        synth_->analyserFeed().clear();
        if (control) {
            // The control is put back to 0 so that it does not stay pressed after the clearing.
            control->setValue(0.0f);
            control->setDirty(true);
        }
    } else if (strcasecmp(rest, "zoomX") == 0) {
        if (spectrum_)
            spectrum_->setHorizontalZoom(float(synth_->presetRecord().bank.analyser[kAnalyserZoomX]) * kByteToUnit);
    } else if (strcasecmp(rest, "zoomY") == 0) {
        const float zoom = float(synth_->presetRecord().bank.analyser[kAnalyserZoomY]) * kByteToUnit;
        if (oscilloscope_) {
            oscilloscope_->setVerticalZoom(zoom);
            oscilloscope_->setDirty(true);
        }
        if (spectrum_) {
            spectrum_->setVerticalZoom(zoom);
            spectrum_->setDirty(true);
        }
    }
}

void SynthEditor::applyAnalyserZoom()
{
    if (!synth_)
        return;
    const int8_t* analyser = synth_->presetRecord().bank.analyser;
    const float zoomX = float(analyser[kAnalyserZoomX]) * kByteToUnit;
    const float zoomY = float(analyser[kAnalyserZoomY]) * kByteToUnit;
    // Both views are set whichever page is showing, so a later page change finds the right zoom.
    if (oscilloscope_) {
        oscilloscope_->setVerticalZoom(zoomY);
        oscilloscope_->setDirty(true);
    }
    if (spectrum_) {
        spectrum_->setHorizontalZoom(zoomX);
        spectrum_->setVerticalZoom(zoomY);
        spectrum_->setSampleRate(synth_->sampleRate());
        spectrum_->setDirty(true);
    }
}

void SynthEditor::updateMemoryDisplay()
{
    if (!memoryDisplay_ || !synth_)
        return;
    uint64_t total = 0;
    // The sum is kept in 64 bits, since several int sizes together can pass the int range. A
    // negative size counts as 0; converted directly it would become a huge number.
    for (const OscillatorSlot& slot : synth_->engine().state().slots)
        total += uint64_t(std::max(slot.sampleSet.blockBytes, 0));
    showDisplay(memoryDisplay_, memoryDisplay(total));
}

} // namespace orvan
