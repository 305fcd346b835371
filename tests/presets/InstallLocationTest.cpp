/*
 * Checks how an install prefix is worked out from the path of a plugin or program binary. The
 * parameterised test uses paths that need not exist: a path laid out as installed for its format
 * gives the folder above that layout, others give the configured prefix. The last test uses real
 * files, because following a symbolic link needs one on disk.
 */
#include <gtest/gtest.h>

#include "presets/InstallLocation.h"

namespace
{
using Format = juce::AudioProcessor::WrapperType;

struct BinaryCase
{
    const char* name;
    Format format;
    juce::String binaryBelowRoot;
    juce::String expectedPrefixBelowRoot; // empty: the configured prefix
};

const juce::File root ("/opt/somewhere");

juce::String lv2Binary() { return "lib/lv2/Brisolt.lv2/libBrisolt.so"; }
juce::String vst3Binary() { return "lib/vst3/Brisolt.vst3/Contents/x86_64-linux/Brisolt.so"; }
juce::String standaloneBinary() { return "bin/Brisolt"; }

class InstallLocationPrefix : public testing::TestWithParam<BinaryCase> {};
} // namespace

TEST_P (InstallLocationPrefix, FollowsTheBinaryOnlyWhereTheInstallRulesPutIt)
{
    const auto& c = GetParam();
    // An empty expectation stands for the configured prefix, which depends on the build and so
    // cannot be written into the table.
    const auto expected = c.expectedPrefixBelowRoot.isEmpty() ? InstallLocation::configuredPrefix()
                                                              : root.getChildFile (c.expectedPrefixBelowRoot);
    EXPECT_EQ (InstallLocation::prefixOf (root.getChildFile (c.binaryBelowRoot), c.format).getFullPathName(),
               expected.getFullPathName());
}

// Path and format have to agree: a VST3 layout passed as LV2 falls back, as does a program path
// with an undefined format. "usr/lib/lv2/..." gives "usr", and "." means the root itself, for a
// binary directly under "bin". The case names become part of the test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P (
    Binaries, InstallLocationPrefix,
    testing::Values (BinaryCase { "Lv2", Format::wrapperType_LV2, "usr/" + lv2Binary(), "usr" },
                     BinaryCase { "Vst3", Format::wrapperType_VST3, "home/ann/.local/" + vst3Binary(), "home/ann/.local" },
                     BinaryCase { "Standalone", Format::wrapperType_Standalone, standaloneBinary(), "." },
                     BinaryCase { "Lv2CopiedToHome", Format::wrapperType_LV2, "home/ann/.lv2/Brisolt.lv2/libBrisolt.so", {} },
                     BinaryCase { "Vst3InBuildTree", Format::wrapperType_VST3,
                                  "build/Brisolt_artefacts/Release/VST3/Brisolt.vst3/Contents/x86_64-linux/Brisolt.so", {} },
                     BinaryCase { "Lv2BinaryUnderVst3Layout", Format::wrapperType_LV2, "usr/" + vst3Binary(), {} },
                     BinaryCase { "TestProgram", Format::wrapperType_Undefined, "usr/" + standaloneBinary(), {} }),
    [] (const testing::TestParamInfo<BinaryCase>& info) { return std::string (info.param.name); });

// Seen by its own path, the link lies in "home/.lv2", a place that gives the configured prefix in
// the copied case above. The expected result therefore depends on resolving the link to the bundle
// below "prefix".
TEST (InstallLocation, LinkedBundleBelongsToThePrefixItPointsInto)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("brisolt-install-location", "", false);
    const auto prefix = temp.getChildFile ("prefix");
    const auto bundle = prefix.getChildFile ("lib/lv2/Brisolt.lv2");
    ASSERT_TRUE (bundle.createDirectory());
    ASSERT_TRUE (bundle.getChildFile ("libBrisolt.so").create());
    const auto link = temp.getChildFile ("home/.lv2/Brisolt.lv2");
    // The link's parent has to exist before the link can be made.
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (bundle.createSymbolicLink (link, false));

    EXPECT_EQ (InstallLocation::prefixOf (link.getChildFile ("libBrisolt.so"), Format::wrapperType_LV2), prefix);
    temp.deleteRecursively();
}
