#include "OneToOneLink.h"

#include "ParameterGesture.h"

class OneToOneLink::ScopedFlag
{
public:
    explicit ScopedFlag (std::atomic<bool>& flagToHold) : flag (flagToHold) { flag.exchange (true); }
    ~ScopedFlag() { flag.exchange (false); }

private:
    std::atomic<bool>& flag;

    JUCE_DECLARE_NON_COPYABLE (ScopedFlag)
};

namespace
{
// A value the parameter already holds is not sent: the host would record a gesture that changes nothing.
void writeIfChanged (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plain)
{
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    const auto target = parameter->convertFrom0to1 (parameter->convertTo0to1 (plain));
    if (target != parameter->convertFrom0to1 (parameter->getValue()))
        ParameterGesture::setPlain (*parameter, plain);
}
} // namespace

OneToOneLink::OneToOneLink (juce::AudioProcessorValueTreeState& stateToUse) : state (stateToUse) {}

void OneToOneLink::syncOutputToThreshold (bool linkOn, float thresholdDb, bool outputFaderDragged)
{
    if (! linkOn || outputFaderDragged)
        return;
    const ScopedFlag writing (isSyncingOneToOne);
    // Out of the output's range the conversion clamps: the link then holds the nearest end.
    writeIfChanged (state, "output", -thresholdDb);
}

void OneToOneLink::thresholdChanged (bool linkOn, float thresholdDb, bool outputFaderDragged)
{
    if (linkOn && ! isSyncingThresholdFromOutput.load())
        syncOutputToThreshold (linkOn, thresholdDb, outputFaderDragged);
}

void OneToOneLink::outputChanged (bool linkOn, float outputDb, bool inputFaderDragged)
{
    if (! linkOn || isSyncingOneToOne.load() || inputFaderDragged)
        return;
    const ScopedFlag writing (isSyncingThresholdFromOutput);
    writeIfChanged (state, "threshold", -outputDb);
}
