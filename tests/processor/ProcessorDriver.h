#pragma once

#include "processor/PluginProcessor.h"

// Drives a processor the way a host does: prepare, set parameters, process blocks.
struct ProcessorDriver
{
    explicit ProcessorDriver (double rate = 48000.0, int block = 512, int channels = 2, bool offline = true)
        : sampleRate (rate), blockSize (block), numChannels (channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setNonRealtime (offline);
        prepare();
    }

    // The first preparation ends the start-up suspension; a later one may find a reconfiguration's
    // suspension on, which the message thread ends, so this waits for that as a host's blocks would.
    void prepare()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        for (int waited = 0; processor.isChainSuspended() && waited < 1000; ++waited)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Processes the whole buffer in host blocks, in place.
    void process (juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    juce::AudioBuffer<float> silence (int numSamples) const
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        audio.clear();
        return audio;
    }

    juce::AudioBuffer<float> sine (int numSamples, double frequency, float amplitude) const
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return audio;
    }

    // Where an impulse comes out, in samples after it went in.
    int measuredDelay (float amplitude = 0.25f)
    {
        auto warmUp = silence (blockSize * 4);
        process (warmUp);
        const int reported = processor.getLatencySamples();
        const int at = 37;
        auto audio = silence (at + reported + blockSize * 8);
        for (int c = 0; c < numChannels; ++c)
            audio.setSample (c, at, amplitude);
        process (audio);
        int peak = 0;
        for (int i = 1; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, peak)))
                peak = i;
        return peak - at;
    }

    VorlaneAudioProcessor processor;
    double sampleRate;
    int blockSize;
    int numChannels;
};
