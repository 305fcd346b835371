/*
 * Installs the build once per suite into a temporary prefix and checks the result: the files, the
 * plug-in's discovery by lv2ls, and a load of each bundle by the project's host. The host runs
 * with a home inside the same temporary folder, and the log written there shows which preset
 * folders the plug-in read. The static paths are built from temp, so they are valid only between
 * SetUpTestSuite and TearDownTestSuite.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "TestSupport.h"
#include "presets/PresetManagerOstrel.h"

namespace
{
// One `cmake --install` of the build into a temporary prefix, shared by the suite.
class InstalledBundle : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time in separate folders. temp
        // has to be set before home() and prefix(), which dereference it.
        temp = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getNonexistentChildFile ("brisolt-install-" + juce::String (getpid()), "", false));
        home().createDirectory();
        installRun = new ProgramRun (
            runProgram ({ "cmake", "--install", BRISOLT_BUILD_DIR, "--prefix", prefix().getFullPathName() }));
    }

    static void TearDownTestSuite()
    {
        temp->deleteRecursively();
        delete temp;
        delete installRun;
        temp = nullptr;
        installRun = nullptr;
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so after a failed install each
    // test shows the install's output instead of a list of missing files.
    void SetUp() override { ASSERT_EQ (installRun->exitCode, 0) << installRun->output; }

    static juce::File prefix() { return temp->getChildFile ("prefix"); }
    static juce::File home() { return temp->getChildFile ("home"); }
    // The places Linux hosts search, with the default libdir.
    static juce::File lv2Bundle() { return prefix().getChildFile ("lib/lv2/Brisolt.lv2"); }
    static juce::File vst3Bundle() { return prefix().getChildFile ("lib/vst3/Brisolt.vst3"); }
    static juce::File factoryRoot() { return prefix().getChildFile ("share/[Halcyra]/Brisolt/Resources/Presets"); }

    static juce::File logFile() { return home().getChildFile (".config/Halcyra/Brisolt/Brisolt.log"); }

    // Runs the project's host on a bundle with a home of its own, so no user preset folder shows;
    // the plug-in's log starts afresh there.
    static ProgramRun hostInfo (const juce::File& bundle)
    {
        // Without this, lines from the case before would count for this one, as the cases of a
        // suite share one home.
        logFile().deleteFile();
        return runProgram ({ "env", "HOME=" + home().getFullPathName(),
                             "XDG_CONFIG_HOME=" + home().getChildFile (".config").getFullPathName(),
                             BRISOLT_HOST_PROGRAM, "info", bundle.getFullPathName() });
    }

private:
    static inline juce::File* temp = nullptr;
    static inline ProgramRun* installRun = nullptr;
};

struct HostCase
{
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    bool lv2;
    bool linkedFromHome; // the per-user install: a link in ~/.lv2 or ~/.vst3 into the prefix
};

class HostedInstalledBundle : public InstalledBundle, public testing::WithParamInterface<HostCase>
{
protected:
    juce::File bundleToLoad() const
    {
        const auto installed = GetParam().lv2 ? lv2Bundle() : vst3Bundle();
        if (! GetParam().linkedFromHome)
            return installed;
        // For the LV2 the link is .lv2/Brisolt.lv2 in the temporary home and points to
        // lib/lv2/Brisolt.lv2 in the prefix. Its folder has to exist before the link is made.
        const auto link = home().getChildFile (GetParam().lv2 ? ".lv2" : ".vst3").getChildFile (installed.getFileName());
        link.getParentDirectory().createDirectory();
        installed.createSymbolicLink (link, true);
        return link;
    }
};

// The rest of the log's lines whose text, after the date and time, begins so.
juce::StringArray loggedLinesStartingWith (const juce::File& log, const juce::String& start)
{
    // Two cuts at a space drop the date and the time: "D T Preset subfolder: /p" gives "/p" for
    // the start "Preset subfolder: ". A line with fewer than two spaces becomes empty and is
    // passed over.
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (const auto text = line.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false);
            text.startsWith (start))
            found.add (text.fromFirstOccurrenceOf (start, false, false));
    return found;
}
} // namespace

TEST_F (InstalledBundle, HoldsTheThreeFormatsAndTheFactoryPresets)
{
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "libBrisolt.so" })
        EXPECT_TRUE (lv2Bundle().getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (vst3Bundle().getChildFile ("Contents/x86_64-linux/Brisolt.so").existsAsFile());
    const auto standalone = prefix().getChildFile ("bin/Brisolt");
    // Asks for the right to execute, which a plain check for the file would miss.
    EXPECT_EQ (::access (standalone.getFullPathName().toRawUTF8(), X_OK), 0) << standalone.getFullPathName();
    EXPECT_TRUE (factoryRoot().getChildFile ("Curated/Fresh Start.xml").existsAsFile());
}

TEST_F (InstalledBundle, Lv2lsListsItOnTheInstalledPath)
{
    // LV2_PATH names the prefix's folder alone, so the list has to be exactly one URI; trim
    // removes the line end that would otherwise add an empty entry.
    const auto list = runProgram ({ "env", "LV2_PATH=" + lv2Bundle().getParentDirectory().getFullPathName(), "lv2ls" });
    ASSERT_EQ (list.exitCode, 0) << list.output;
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()), juce::StringArray (JucePlugin_LV2URI)) << list.output;
}

TEST_P (HostedInstalledBundle, FreshInstanceListsFreshStartAmongTheFactoryPresetsOfThePrefix)
{
    const auto run = hostInfo (bundleToLoad());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The LV2 host's library may warn before the JSON.
    const auto info = juce::JSON::parse (run.output.fromFirstOccurrenceOf ("{", true, false));
    EXPECT_EQ (info["name"].toString(), "Brisolt");
    EXPECT_EQ (info["format"].toString(), GetParam().lv2 ? "LV2" : "VST3");

    // Each fresh instance (the host's scan makes one too) logs the factory root it reads and the
    // preset folders it lists.
    const auto log = logFile().loadFileAsString();
    // Equal lines from several instances become one, while a differing path stays and fails the
    // comparison.
    const auto loggedOnce = [] (juce::StringArray lines) {
        lines.removeDuplicates (false);
        return lines;
    };
    EXPECT_EQ (loggedOnce (loggedLinesStartingWith (logFile(), "Factory presets path: ")),
               juce::StringArray (factoryRoot().getFullPathName()))
        << log;
    const auto curated = factoryRoot().getChildFile ("Curated");
    ASSERT_EQ (loggedOnce (loggedLinesStartingWith (logFile(), "Preset subfolder: ")),
               juce::StringArray (curated.getFullPathName()))
        << log;

    // The order under test comes from the sort, run here in the test's own process on the
    // installed files.
    auto presets = PresetManagerOstrel::getPresetFiles (curated);
    PresetManagerOstrel::sortPresetFilesForDisplay (presets, curated);
    ASSERT_FALSE (presets.isEmpty());
    EXPECT_EQ (presets[0].getFileNameWithoutExtension(), "Fresh Start");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedInstalledBundle,
                          testing::Values (HostCase { "LV2", true, false }, HostCase { "VST3", false, false },
                                           HostCase { "LV2LinkedFromHome", true, true },
                                           HostCase { "VST3LinkedFromHome", false, true }),
                          [] (const auto& info) { return std::string (info.param.name); });
