/*
 * Works out the filter figures for a chain of 2x stages and builds a JUCE oversampler from them.
 * Keeping the figures in halfBandStageDesigns lets other oversamplers use the same ones. An
 * exponent of 0 gives no stages, and the JUCE oversampler then keeps its pass-through stage.
 */
#include "OversamplerFactory.h"

std::vector<HalfBandOversampler::StageDesign> halfBandStageDesigns (int exponent, bool maximumQuality)
{
    std::vector<HalfBandOversampler::StageDesign> designs;
    for (int n = 0; n < exponent; ++n)
    {
        const float firstStageScale = n == 0 ? 0.5f : 1.0f;
        const float transitionUp = (maximumQuality ? 0.10f : 0.12f) * firstStageScale;
        const float transitionDown = (maximumQuality ? 0.12f : 0.15f) * firstStageScale;
        // The first stage gets half the transition width, and each later stage gives up some
        // attenuation. At normal quality the up filters start at 0.06 and -70 dB, then take 0.12
        // and -62 dB, then 0.12 and -54 dB.
        const float attenuationUp = (maximumQuality ? -90.0f : -70.0f) + (maximumQuality ? 10.0f : 8.0f) * (float) n;
        const float attenuationDown = (maximumQuality ? -75.0f : -60.0f) + (maximumQuality ? 10.0f : 8.0f) * (float) n;
        designs.push_back ({ transitionUp, attenuationUp, transitionDown, attenuationDown });
    }
    return designs;
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeHalfBandOversampler (int numChannels, int exponent,
                                                                          bool maximumQuality, bool integerLatency)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto oversampler = std::make_unique<Oversampling> ((size_t) numChannels);
    if (exponent > 0)
    {
        // The default constructor leaves a pass-through stage in place.
        oversampler->clearOversamplingStages();
        for (const auto& d : halfBandStageDesigns (exponent, maximumQuality))
            oversampler->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, d.transitionWidthUp, d.attenuationUpDb,
                                               d.transitionWidthDown, d.attenuationDownDb);
    }
    oversampler->setUsingIntegerLatency (integerLatency);
    return oversampler;
}
