#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "widgets/GainReductionGlimmetOstrel.h"
#include "widgets/GainReductionMeterOstrel.h"

// One paint of each display at UI scale 2.0 into an image, as the main window's repaint asks for it,
// per theme (argument 0: default, 1: alternate), with the shipped artwork.
static void BM_GainReductionMeterPaint (benchmark::State& state)
{
    VorlaneAudioProcessor processor;
    GainReductionMeterOstrel meter (processor);
    meter.unitBaseAlt = state.range (0) != 0;
    meter.setScale (2.0f);
    meter.setSize (660, 200);
    meter.gainReductionDb[0] = 9.5f;
    meter.gainReductionDb[1] = 9.5f;
    juce::Image target (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        meter.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GainReductionMeterPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_GainReductionGlimmetPaint (benchmark::State& state)
{
    const auto alternate = state.range (0) != 0;
    VorlaneAudioProcessor processor;
    processor.ensureThemeAssetsLoaded (alternate);
    GainReductionGlimmetOstrel emblem (processor);
    emblem.unitBaseAlt = alternate;
    emblem.gainReductionDb = 2.0f;
    // The emblem's design size of 116.5 x 106.5 at scale 2.0.
    emblem.setSize (233, 213);
    juce::Image target (juce::Image::ARGB, emblem.getWidth(), emblem.getHeight(), true);
    if (! (alternate ? processor.glimmetFramesAlt : processor.glimmetFrames).isValid())
        state.SkipWithError ("the theme's filmstrip did not load");

    for (auto _ : state)
    {
        juce::Graphics g (target);
        emblem.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_GainReductionGlimmetPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
