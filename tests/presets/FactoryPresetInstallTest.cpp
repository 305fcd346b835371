/*
 * Installs the build tree with cmake into a temporary prefix, then lists, sorts, reads and loads
 * the installed presets through the preset manager. The factory root has to be pointed at the
 * installed folder before the first listing, because the later steps work on the files that
 * listing returns. The end of the test looks at the raw text of the loaded file.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"

TEST (FactoryPresets, InstallPutsFreshStartInTheCuratedCategoryOfTheFactoryRoot)
{
    PresetTestEnvironment environment;
    const auto prefix = environment.homeFolder().getChildFile ("prefix");
    const auto run = runProgram ({ "cmake", "--install", BRISOLT_BUILD_DIR, "--prefix", prefix.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto factoryRoot = prefix.getChildFile ("share/[Halcyra]/Brisolt/Resources/Presets");
    PresetManagerOstrel::setFactoryPresetsRootOverride (factoryRoot);
    const auto folders = PresetManagerOstrel::getPresetSubfolders();
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (folders[0].getFileName(), "Curated");
    auto presets = PresetManagerOstrel::getPresetFiles (folders[0]);
    PresetManagerOstrel::sortPresetFilesForDisplay (presets, folders[0]);
    ASSERT_FALSE (presets.isEmpty());
    const auto freshStart = presets[0];
    EXPECT_EQ (freshStart.getFileName(), "Fresh Start.xml");
    EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (freshStart), "Halcyra");

    VorlaneAudioProcessor processor;
    const auto defaults = normalisedValuesOf (processor);
    // Both values are changed before the load so that its effect shows: release must go from 9
    // back to 2, while threshold, for which the file has no PARAM, must stay at 5.
    setPlainValue (processor, "release", 9.0f);
    setPlainValue (processor, "threshold", 5.0f);
    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, freshStart, processor));
    EXPECT_EQ (plainValueOf (processor, "release"), 2.0f) << "a fresh start brings the defaults back";
    EXPECT_EQ (plainValueOf (processor, "threshold"), 5.0f);
    EXPECT_EQ (plainValueOf (processor, "oversampling"), 1.0f);
    EXPECT_EQ (processor.apvts.state.getProperty ("presetName").toString(), "Fresh Start");

    const auto text = freshStart.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ostrelAPVTS Author=\"Halcyra\""));
    EXPECT_EQ (text.indexOf ("<PARAM id=\"threshold\""), -1);
}
