// Turns the product's editor creation off until the test turns it back on, and lets the
// test read the instance count.

#include "plugin/entry/EditorFactory.h"
#include "plugin/SharedState.h"

namespace {

orvan::SynthEditor* noEditor(orvan::Synth&) { return nullptr; }

const bool installed = (orvan::setEditorFactory(&noEditor), true);

} // namespace

extern "C" __attribute__((visibility("default"))) void orvanProbeAllowEditor(int allow)
{
    orvan::setEditorFactory(allow ? nullptr : &noEditor);
}

extern "C" __attribute__((visibility("default"))) int orvanProbeInstanceCount()
{
    (void)installed;
    return orvan::sharedState().instanceCount;
}
