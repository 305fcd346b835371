/*
 * Holds direct pointers to the value tree's atomics, so that reading a parameter needs no lookup
 * by ID. The pointers are null until bind has run, and the tree must outlive them.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Pointers to the raw values of the twenty parameters, bound once.
struct ParameterSlots
{
    // The values are in each parameter's own range, not 0 to 1, and switches and choices are
    // floats too.
    std::atomic<float>* threshold = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* modeChoice = nullptr;
    std::atomic<float>* balance = nullptr;
    std::atomic<float>* balanceBypassed = nullptr;
    std::atomic<float>* softSat = nullptr;
    std::atomic<float>* softSatBypassed = nullptr;
    std::atomic<float>* softSatMode = nullptr;
    std::atomic<float>* weight = nullptr;
    std::atomic<float>* weightBypassed = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* widthBypassed = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* globalBypassed = nullptr;
    std::atomic<float>* stereoLink = nullptr;
    std::atomic<float>* truePeakAware = nullptr;
    std::atomic<float>* matchGainButton = nullptr;
    std::atomic<float>* ditherMode = nullptr;
    std::atomic<float>* oversampling = nullptr;
    std::atomic<float>* oneToOneButton = nullptr;

    // The processor sizes its RestInputs from this: 2 x 20 + 6 = 46 floats. Raised without a new
    // entry in all(), it leaves a null pointer at the array's end.
    static constexpr size_t count = 20;
    // Copies the pointers, not the values, in the order of declaration.
    std::array<std::atomic<float>*, count> all() const
    {
        return { threshold, release, modeChoice, balance, balanceBypassed, softSat, softSatBypassed, softSatMode, weight,
                 weightBypassed, width, widthBypassed, output, globalBypassed, stereoLink, truePeakAware, matchGainButton,
                 ditherMode, oversampling, oneToOneButton };
    }

    void bind (juce::AudioProcessorValueTreeState& parameters)
    {
        // An ID the tree does not know gives null, so each string must match the layout's exactly.
        auto slot = [&parameters] (const char* id) { return parameters.getRawParameterValue (id); };
        threshold = slot ("threshold");
        release = slot ("release");
        modeChoice = slot ("modeChoice");
        balance = slot ("balance");
        balanceBypassed = slot ("balanceBypassed");
        softSat = slot ("softSat");
        softSatBypassed = slot ("softSatBypassed");
        softSatMode = slot ("softSatMode");
        weight = slot ("weight");
        weightBypassed = slot ("weightBypassed");
        width = slot ("width");
        widthBypassed = slot ("widthBypassed");
        output = slot ("output");
        globalBypassed = slot ("globalBypassed");
        stereoLink = slot ("stereoLink");
        truePeakAware = slot ("truePeakAware");
        // ABSnapshots::untouchedParameterId spells this ID as well; the two must change together.
        matchGainButton = slot ("matchGainButton");
        ditherMode = slot ("ditherMode");
        oversampling = slot ("oversampling");
        oneToOneButton = slot ("oneToOneButton");
    }
};
