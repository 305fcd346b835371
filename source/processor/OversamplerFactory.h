#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/HalfBandOversampler.h"

// Half-band equiripple FIR oversamplers for factors 1x to 32x. JUCE 7's
// constructor stops at 16x, so the stages are added one by one with the
// filter figures that constructor uses, continued for the fifth stage.
std::unique_ptr<juce::dsp::Oversampling<float>> makeHalfBandOversampler (int numChannels, int exponent,
                                                                          bool maximumQuality, bool integerLatency);

// The stage figures of those oversamplers, for HalfBandOversampler.
std::vector<HalfBandOversampler::StageDesign> halfBandStageDesigns (int exponent, bool maximumQuality);
