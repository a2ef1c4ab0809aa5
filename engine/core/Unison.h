#pragma once

namespace orvan {

// Walks the sub-voices of a unison stack from the last to the first, handing each its
// detune and pan offsets: -s, +s, -2s, +2s, ... with the first sub-voice of an odd stack in
// the centre (offset 0). visit(index, detuneOffset, panOffset) returns false to stop.
template <typename Visit>
void forEachUnisonVoice(int count, float detuneSpread, float panSpread, Visit&& visit)
{
    float e = -detuneSpread;
    float q = -panSpread;
    for (int i = count - 1; i >= 0; --i) {
        if (i == 0 && (count & 1)) {
            e = 0.0f;
            q = 0.0f;
        }
        if (!visit(i, e, q))
            return;
        e = -e;
        q = -q;
        if (e < 0.0f) {
            e -= detuneSpread;
            q -= panSpread;
        }
    }
}

} // namespace orvan
