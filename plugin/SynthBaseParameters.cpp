#include "plugin/SynthBase.h"

#include <cstring>

// Host parameters. The records are built from the description's table at construction
// (SynthBase.cpp); the operations below answer every index as a bad one until the
// product's parameter handling fills them in.

namespace orvan {

const Parameter* SynthBase::parameterRecord(int32_t index) const
{
    return parameters_ && index >= 0 && index < parameterCount_ ? &parameters_[index] : nullptr;
}

void SynthBase::setParameter(int32_t, float) {}
float SynthBase::getParameter(int32_t) { return 0.0f; }
void SynthBase::setParameterAutomated(int32_t index, float value) { AudioEffectX::setParameterAutomated(index, value); }
void SynthBase::getParameterDisplay(int32_t, char* text) { text[0] = 0; }
void SynthBase::getParameterName(int32_t, char* text) { text[0] = 0; }
bool SynthBase::getParameterProperties(int32_t, vst::VstParameterProperties*) { return false; }
void SynthBase::formatValue(int32_t, char* text, float) { text[0] = 0; }

int32_t SynthBase::findParameter(const char*, ...) { return -1; }
void SynthBase::setParameterRange(const char*, int32_t, int32_t, ...) {}
void SynthBase::valueFromInteger(int32_t, int32_t) {}
int32_t SynthBase::integerFromValue(int32_t) const { return 0; }
void SynthBase::readBoundVariable(int32_t) {}
void SynthBase::writeBoundVariable(int32_t) {}
void SynthBase::bindParameter(const char*, void*, ParameterStorage, ...) {}

// Every controller maps to none, then each parameter with a controller claims its number;
// a later parameter with the same number wins.
void SynthBase::buildControllerMap()
{
    std::memset(controllerMap_, -1, sizeof controllerMap_);
    for (int32_t i = 0; i < parameterCount_; ++i)
        if (parameters_[i].controller >= 0)
            controllerMap_[parameters_[i].controller] = static_cast<int8_t>(i);
}

} // namespace orvan
