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

OneToOneLink::OneToOneLink (juce::AudioProcessorValueTreeState& stateToUse) : state (stateToUse) {}

void OneToOneLink::syncOutputToThreshold (bool linkOn, float thresholdDb, bool outputFaderDragged)
{
    if (! linkOn || outputFaderDragged)
        return;
    const ScopedFlag writing (isSyncingOneToOne);
    // Out of the output's range the conversion clamps: the link then holds the nearest end.
    ParameterGesture::setPlain (state, "output", -thresholdDb);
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
    ParameterGesture::setPlain (state, "threshold", -outputDb);
}
