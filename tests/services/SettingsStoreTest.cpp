/*
 * Tests the settings store shared by all users in a process, together with the file behind it.
 * Tests write a settings file into a temporary home, acquire the store, change values, and then
 * look at the file or open it afresh. Acquiring while another holder is alive gives the same
 * store, so a holder has to let go before a test can see what was really written. Merging with
 * other writers, delayed saving and files that cannot be parsed are covered as well.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"
#include "services/SettingsStore.h"

namespace
{
const juce::String someoneElsesFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<PROPERTIES>\n"
                                      "  <VALUE name=\"presetLastAuthor\" val=\"Mira\"/>\n"
                                      "  <VALUE name=\"tooltipsEnabled\" val=\"false\"/>\n"
                                      "</PROPERTIES>\n";

// Whatever the process writes must be readable by the next process to open the file.
juce::String valueOnDisk (const juce::String& key)
{
    // Reads the file only if no one else holds the store, so callers release theirs first. The
    // fallback text tells an absent key from an empty value.
    return SettingsStore::acquire()->getValue (key, "<missing>");
}

// The delayed save needs a running message loop, so waiting by sleeping would never see it happen.
// The loop runs in 20 ms slices between checks, and the condition is tested once more after the
// time is up.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return condition();
}
} // namespace

class SettingsStoreTest : public ::testing::Test
{
protected:
    TemporaryConfigHome home;
};

TEST_F (SettingsStoreTest, LivesUnderXdgConfigHomeOrDotConfig)
{
    EXPECT_EQ (SettingsStore::getDefaultFile(), home.settingsFile());

    // The temporary home puts the variable back when it is destroyed, so neither change reaches
    // later tests.
    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (SettingsStore::getDefaultFile(), home.root.getChildFile (".config/Halcyra/Brisolt/Brisolt.settings"));

    // The XDG specification tells programs to ignore relative paths, so this has to fall back to
    // .config below HOME.
    setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (SettingsStore::getDefaultFile(), home.root.getChildFile (".config/Halcyra/Brisolt/Brisolt.settings"));
}

TEST_F (SettingsStoreTest, MissingFileGivesDefaultsAndFirstSaveCreatesIt)
{
    {
        auto store = SettingsStore::acquire();
        EXPECT_EQ (store->getValue (SettingsKeys::tooltipsEnabled, "true"), "true");
        EXPECT_EQ (store->getDoubleValue (SettingsKeys::pluginSizeScaler, 1.0), 1.0);
        // Acquiring the store and reading defaults must not create the file.
        EXPECT_FALSE (home.settingsFile().exists());

        store->setValue (SettingsKeys::slowDownLightsOn, "true");
        EXPECT_TRUE (store->saveIfNeeded());
        EXPECT_TRUE (home.settingsFile().existsAsFile());
    }
    EXPECT_EQ (valueOnDisk (SettingsKeys::slowDownLightsOn), "true");
}

TEST_F (SettingsStoreTest, UnreadableFileLeavesDefaultsAndIsNeverOverwritten)
{
    struct Case { const char* name; juce::String content; };
    // The entity and oversize cases are well-formed XML and must be refused for other reasons. The
    // comment is 8 characters long, so 140000 of them make 1,120,000, which is more than one MiB.
    const Case cases[] = {
        { "truncated", someoneElsesFile.substring (0, someoneElsesFile.length() / 2) },
        { "not xml", "pluginSizeScaler = 1.4\n" },
        { "binary", juce::String::fromUTF8 ("PROP\x01\x02\x03", 7) },
        { "entity", "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaa\">]>"
                    "<PROPERTIES><VALUE name=\"presetLastAuthor\" val=\"&a;\"/></PROPERTIES>" },
        { "too large", "<PROPERTIES>" + juce::String::repeatedString ("<!-- -->", 140000) + "</PROPERTIES>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        home.writeSettingsFile (c.content);
        // Read back instead of using the case's text, since writing may change the line endings.
        const auto before = home.settingsFile().loadFileAsString();
        {
            auto store = SettingsStore::acquire();
            EXPECT_EQ (store->getValue (SettingsKeys::presetLastAuthor, "default"), "default");

            store->setValue (SettingsKeys::presetLastAuthor, "Ada");
            // The change stays usable in memory, but saving reports failure and leaves the file
            // alone.
            EXPECT_FALSE (store->saveIfNeeded());
            EXPECT_EQ (store->getValue (SettingsKeys::presetLastAuthor), "Ada");
        }
        // Compared after the store is released, because letting go of it is another moment at
        // which a pending change would be written.
        EXPECT_EQ (home.settingsFile().loadFileAsString(), before);
    }
}

// An empty file holds nothing to lose, so unlike the unreadable ones it may be overwritten.
TEST_F (SettingsStoreTest, EmptyFileIsAFreshStore)
{
    home.writeSettingsFile ({});
    {
        auto store = SettingsStore::acquire();
        EXPECT_EQ (store->getValue (SettingsKeys::tooltipsEnabled, "true"), "true");
        store->setValue (SettingsKeys::tooltipsEnabled, "false");
        EXPECT_TRUE (store->saveIfNeeded());
    }
    EXPECT_EQ (valueOnDisk (SettingsKeys::tooltipsEnabled), "false");
}

TEST_F (SettingsStoreTest, ReadsFilesInTheFrameworksPropertiesFormat)
{
    home.writeSettingsFile (someoneElsesFile);
    auto store = SettingsStore::acquire();
    EXPECT_EQ (store->getValue (SettingsKeys::presetLastAuthor), "Mira");
    EXPECT_EQ (store->getValue (SettingsKeys::tooltipsEnabled), "false");
}

TEST_F (SettingsStoreTest, EveryInstanceOfTheProcessSharesOneStore)
{
    auto first = std::make_unique<VorlaneAudioProcessor>();
    auto second = std::make_unique<VorlaneAudioProcessor>();
    ASSERT_NE (first->analytics.getSettings(), nullptr);
    EXPECT_EQ (first->analytics.getSettings(), second->analytics.getSettings());

    first->analytics.getSettings()->setValue (SettingsKeys::hideDriveLevelOn, "true");
    first->analytics.getSettings()->saveIfNeeded();
    second->analytics.getSettings()->setValue (SettingsKeys::slowDownLightsOn, "true");
    second->analytics.getSettings()->saveIfNeeded();
    // Both instances must go before the values are read again, or the shared store would answer
    // from memory.
    first.reset();
    second.reset();

    EXPECT_EQ (valueOnDisk (SettingsKeys::hideDriveLevelOn), "true");
    EXPECT_EQ (valueOnDisk (SettingsKeys::slowDownLightsOn), "true");
}

TEST_F (SettingsStoreTest, SavingKeepsWhatAnotherWriterSavedMeanwhile)
{
    home.writeSettingsFile (someoneElsesFile);
    auto store = SettingsStore::acquire();
    store->setValue (SettingsKeys::hideDriveLevelOn, "true");

    // Another process changes one key, adds one and drops one.
    home.writeSettingsFile ("<PROPERTIES>"
                            "<VALUE name=\"presetLastAuthor\" val=\"Jun\"/>"
                            "<VALUE name=\"slowDownLightsOn\" val=\"true\"/>"
                            "</PROPERTIES>");
    // Saving puts only this store's own changes on top of the current file. tooltipsEnabled was
    // loaded but not changed here, so the other writer's removal of it stands.
    ASSERT_TRUE (store->saveIfNeeded());
    store.reset();

    EXPECT_EQ (valueOnDisk (SettingsKeys::hideDriveLevelOn), "true");
    EXPECT_EQ (valueOnDisk (SettingsKeys::presetLastAuthor), "Jun");
    EXPECT_EQ (valueOnDisk (SettingsKeys::slowDownLightsOn), "true");
    EXPECT_EQ (valueOnDisk (SettingsKeys::tooltipsEnabled), "<missing>");
}

TEST_F (SettingsStoreTest, ReloadTakesInTheFileAndKeepsUnsavedChanges)
{
    home.writeSettingsFile (someoneElsesFile);
    auto store = SettingsStore::acquire();
    store->setValue (SettingsKeys::pluginSizeScaler, 1.4);
    store->removeValue (SettingsKeys::tooltipsEnabled);

    home.writeSettingsFile ("<PROPERTIES>"
                            "<VALUE name=\"presetLastAuthor\" val=\"Jun\"/>"
                            "<VALUE name=\"pluginSizeScaler\" val=\"0.8\"/>"
                            "<VALUE name=\"tooltipsEnabled\" val=\"false\"/>"
                            "</PROPERTIES>");
    // An unsaved change wins over the file, whether it sets or removes a key: 1.4 stays instead of
    // 0.8, and tooltipsEnabled stays absent although the file still has it. Untouched keys take
    // the file's value.
    ASSERT_TRUE (store->reload());

    EXPECT_EQ (store->getValue (SettingsKeys::presetLastAuthor), "Jun");
    EXPECT_EQ (store->getDoubleValue (SettingsKeys::pluginSizeScaler, 0.0), 1.4);
    EXPECT_FALSE (store->containsKey (SettingsKeys::tooltipsEnabled));
    EXPECT_TRUE (store->needsToBeSaved());
}

TEST_F (SettingsStoreTest, UnsavedChangeIsWrittenAboutTwoSecondsLater)
{
    auto store = SettingsStore::acquire();
    store->setValue (SettingsKeys::pluginSizeScaler, 1.2);
    // After half a second with the loop running the change must still be only in memory.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_FALSE (home.settingsFile().exists());

    EXPECT_TRUE (runMessageLoopUntil ([this] { return home.settingsFile().exists(); }, 5000));
    EXPECT_FALSE (store->needsToBeSaved());
    store.reset();
    EXPECT_EQ (valueOnDisk (SettingsKeys::pluginSizeScaler), "1.2");
}

TEST_F (SettingsStoreTest, LastUserGoneWritesThePendingChange)
{
    {
        VorlaneAudioProcessor first;
        {
            VorlaneAudioProcessor second;
            second.analytics.getSettings()->setValue (SettingsKeys::pluginSizeScaler, 1.6);
        }
        // The second processor is gone but the first still holds the store, so nothing has been
        // written yet. No message loop runs here, so the write must come from the last release.
        EXPECT_FALSE (home.settingsFile().exists());
    }
    EXPECT_EQ (valueOnDisk (SettingsKeys::pluginSizeScaler), "1.6");
}

// The default of 1.0 stands in for a missing key only. Text that is present but not a number
// converts to 0.0.
TEST_F (SettingsStoreTest, ValueThatIsNotANumberReadsAsZero)
{
    auto store = SettingsStore::acquire();
    store->setValue (SettingsKeys::pluginSizeScaler, "large");
    EXPECT_EQ (store->getDoubleValue (SettingsKeys::pluginSizeScaler, 1.0), 0.0);
}
