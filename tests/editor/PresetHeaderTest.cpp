#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "support/GestureRecorder.h"

// The main window's preset header: previous and next through every preset, the name and author shown,
// and the "*" of a changed preset.
namespace
{
class PresetHeader : public ::testing::Test, public OpenedEditor
{
protected:
    void SetUp() override { open(); }

    // Each preset has a release of its own, so a test sees which one was loaded.
    juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& author = "Ann")
    {
        VorlaneAudioProcessor writer;
        setPlainValue (writer, "release", releaseFor (name));
        const auto file = folder.getChildFile (name + ".xml");
        EXPECT_TRUE (PresetManagerOstrel::savePresetAsXML (writer.apvts, file, author, name));
        return file;
    }

    static float releaseFor (const juce::String& name) { return (float) (name.hashCode() & 63) / 10.0f + 0.1f; }

    static juce::File writeBroken (const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".xml");
        file.replaceWithText ("<?xml version=\"1.0\"?><notAPreset");
        return file;
    }

    void makeCurrent (const juce::File& file)
    {
        processor->apvts.state.setProperty ("presetName", file.getFileNameWithoutExtension(), nullptr);
        processor->apvts.state.setProperty ("presetFullPath", file.getFullPathName(), nullptr);
    }

    juce::String currentName() { return processor->apvts.state["presetName"].toString(); }

    // The preset loaded, the header clean and its comparison values those right after the load.
    void expectLoaded (const juce::File& file)
    {
        EXPECT_EQ (currentName(), file.getFileNameWithoutExtension());
        EXPECT_NEAR (plainValueOf (*processor, "release"), releaseFor (file.getFileNameWithoutExtension()), 1e-4f);
        EXPECT_FALSE (main().presetModified);
        EXPECT_EQ (main().trackedParameterValues, main().currentTrackedPresetParameterValues());
    }

    PresetTestEnvironment environment;
};
} // namespace

TEST_F (PresetHeader, NextAndPreviousWalkAllFoldersInDisplayOrderAndWrap)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto b = environment.makeFactoryCategory ("B");
    const auto x = writePreset (a, "x");
    const auto y = writePreset (a, "y");
    const auto z = writePreset (b, "z");
    EXPECT_EQ (main().getAllPresetsInOrder(), juce::Array<juce::File> ({ x, y, z }));

    makeCurrent (y);
    main().navigateToNextPreset();
    expectLoaded (z);
    main().navigateToNextPreset();
    expectLoaded (x);
    main().navigateToPrevPreset();
    expectLoaded (z);
}

TEST_F (PresetHeader, ABrokenFileBetweenGoodOnesIsSkippedBothWays)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto x = writePreset (a, "x");
    writeBroken (a, "y");
    const auto z = writePreset (a, "z");

    makeCurrent (x);
    main().navigateToNextPreset();
    expectLoaded (z);
    main().navigateToPrevPreset();
    expectLoaded (x);
    SCOPED_TRACE ("wrapped from the first");
    main().navigateToPrevPreset();
    expectLoaded (z);
}

TEST_F (PresetHeader, WithNothingLoadableTheHeaderAndTheMarkStay)
{
    const auto a = environment.makeFactoryCategory ("A");
    writeBroken (a, "y");
    processor->apvts.state.setProperty ("presetName", "Mine", nullptr);
    main().presetModified = true;
    GestureRecorder gestures (*processor);

    main().navigateToNextPreset();
    main().navigateToPrevPreset();
    EXPECT_EQ (currentName(), "Mine");
    EXPECT_TRUE (main().presetModified) << "nothing was loaded, so the changes are still there";
    gestures.expectNoOpenGesture();

    a.getChildFile ("y.xml").deleteFile();
    main().navigateToNextPreset();
    EXPECT_EQ (currentName(), "Mine") << "no presets at all: nothing happens";
}

TEST_F (PresetHeader, TheBrowsersReportClearsTheMarkAndStoresTheValuesAfterTheLoad)
{
    main().presetModified = true;
    setPlainValue (*processor, "release", 7.5f);
    main().presetChanged();
    EXPECT_FALSE (main().presetModified);
    EXPECT_EQ (main().trackedParameterValues, main().currentTrackedPresetParameterValues());
    EXPECT_EQ (main().trackedParameterValues.size(), 19);
    EXPECT_EQ (main().trackedParameterValues.getLast(), 0.0f) << "limiterDevMode names no parameter";
}
