#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assistant/AssistantOstrel.h"
#include "dsp/LoudnessMeter.h"
#include "processor/SharedGuiImages.h"

class VorlaneAudioProcessor : public juce::AudioProcessor, public juce::MultiTimer
{
public:
    VorlaneAudioProcessor();
    ~VorlaneAudioProcessor() override;

    const juce::String getName() const override { return "Brisolt"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void timerCallback (int timerId) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Clears what the displays and match gain see; safe on any thread, takes no lock.
    void resetReadouts();

    enum TimerIds
    {
        reconfigureTimerId = 1,
        resumeTimerId = 2
    };

    const juce::String pluginVersion { "1.0.1" };
    const bool developerMode = false;

    AssistantOstrel assistant;

private:
    const bool presetFoldersLogged;

public:
    LoudnessMeter outputLoudnessMeter;

    juce::AudioProcessorValueTreeState apvts;

    juce::SharedResourcePointer<SharedGuiImages> sharedImages;
    juce::Image knobSpriteSheet, knobLightsSheet, knobSpriteSheetAlt, knobLightsSheetAlt;
    juce::Image uiImages[SharedGuiImages::numFixedImages];
    juce::Image backgroundImage, backgroundImageAlt;
    std::unique_ptr<juce::Drawable> glimmetFallbackDrawing;
    juce::Image glimmetFrames, glimmetFramesAlt;
    juce::Image altThemeExtraImage;

    // Message thread: fills the theme's image members from the shared cache, decoding them on first use.
    void ensureThemeAssetsLoaded (bool alternate);

    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> currentBlockSize { 0 };
    std::atomic<int> processChannels { 2 };
    std::atomic<bool> isShuttingDown { false };
    std::atomic<bool> hasBeenPrepared { false };
    std::atomic<float> outputShortTermLoudness { -300.0f };
    std::atomic<float> outputIntegratedLoudness { -300.0f };
    std::atomic<float> truePeakMaxDb { -100.0f };
    std::atomic<float> truePeakMaxLinear { -300.0f };
    std::atomic<float> driveLevel { 0.0f };
    std::atomic<float> levelMeterPeakDb[4] { -300.0f, -300.0f, -300.0f, -300.0f };
    std::atomic<uint8_t> abCurrentSlot { 1 };
    std::atomic<float> inputShortTermLoudness { -70.0f };
    std::atomic<bool> hostTransportRunning { true };
    std::atomic<float> driveMeterState[2] { 0.0f, 0.0f };
    float editorScale = -1.0f;

    LoudnessMeter inputLoudnessMeter;

    static constexpr int meterThreadStopWaitMs = 10;

private:
    static BusesProperties stereoBuses();
    static bool logPresetFolders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneAudioProcessor)
};
