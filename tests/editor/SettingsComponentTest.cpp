/*
 * Tests the settings panel against a real settings file in a temporary configuration home and
 * against a live processor. Tables of Option rows tie a toggle to its file key and its panel
 * member, so one test body can run over several options. Tests write the file behind the panel's
 * back, show or click the panel, then compare the toggles, the callback log and the text on disk.
 * The panel reloads on becoming visible, so a test that changes the file or the processor's flag
 * must hide and show it before expecting the change. The last part checks the layout at several
 * sizes.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "editor/settingsComponent.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"

namespace
{
// One of the five options as the panel shows and stores it.
struct Option
{
    const char* name;
    // Pointers to members name a toggle without a panel, so the same row serves whichever panel a
    // test builds.
    Widgets::ToggleButton settingsComponent::*toggle;
    const char* key; // empty: the option is read from the processor, not the file
    bool scrambled;
    // True where an enabled toggle stands for a false value: with "Stop Glimmet Animation" on,
    // backgroundVideoOn is false.
    bool toggleIsInverse;
    // Holds the stored meaning, not the toggle's state; the two differ where toggleIsInverse is
    // set.
    bool settingsComponent::*member;
};

const Option stopGlimmet { "Stop Glimmet Animation", &settingsComponent::stopGlimmetAnimationToggle,
                           SettingsKeys::backgroundVideoOn, true, true, &settingsComponent::backgroundVideoOn };
const Option shareUsage { "Share Usage Data", &settingsComponent::shareUsageDataToggle, SettingsKeys::userHasOptedIn,
                          true, false, &settingsComponent::userHasOptedIn };
const Option slowLights { "Slow Down Lights", &settingsComponent::slowDownLightsToggle, SettingsKeys::slowDownLightsOn,
                          false, false, &settingsComponent::slowDownLightsOn };
// A click writes this key to the file, yet the state shown on opening comes from the processor's
// flag.
const Option maxOversampling { "Use Maximum Oversampling Offline", &settingsComponent::maxOversamplingOfflineToggle,
                               SettingsKeys::maxOversamplingOfflineOn, false, false,
                               &settingsComponent::maxOversamplingOfflineOn };
const Option hideDrive { "Hide Drive Level", &settingsComponent::hideDriveLevelToggle, SettingsKeys::hideDriveLevelOn,
                         false, false, &settingsComponent::hideDriveLevelOn };

// Leaves out maxOversampling, whose toggle follows the processor and so can be on while the file
// is absent.
const Option* const fileOptions[] = { &stopGlimmet, &shareUsage, &slowLights, &hideDrive };

// Every callback the panel runs, in order, by option name.
using CallbackLog = std::vector<std::pair<juce::String, bool>>;

// The lambdas hold the log by reference, so it must still exist whenever the panel is clicked.
// Names are logged with the values, which lets one comparison check order, count and argument
// together.
void installRecordingCallbacks (settingsComponent& panel, CallbackLog& log)
{
    panel.onStopGlimmetAnimation = [&log] (bool v) { log.emplace_back (stopGlimmet.name, v); };
    panel.onShareUsageData = [&log] (bool v) { log.emplace_back (shareUsage.name, v); };
    panel.onSlowDownLights = [&log] (bool v) { log.emplace_back (slowLights.name, v); };
    panel.onMaxOversamplingOffline = [&log] (bool v) { log.emplace_back (maxOversampling.name, v); };
    panel.onHideDriveLevel = [&log] (bool v) { log.emplace_back (hideDrive.name, v); };
    panel.onClose = [&log] { log.emplace_back ("close", true); };
}

// A click as a person makes it: the button flips its state, then its handlers run.
void click (juce::Button& button)
{
    // triggerClick posts a message instead of calling the handlers, so without the loop below the
    // checks would run before the click took effect.
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Hiding comes first because setVisible (true) on a component already visible changes nothing and
// would trigger no reload.
void show (settingsComponent& panel)
{
    panel.setVisible (false);
    panel.setVisible (true);
}

// XOR with the same key undoes itself, so the one function both scrambles a text and restores it.
juce::String scrambled (const juce::String& text)
{
    return AnalyticsOstrel::xorEncryptDecrypt (text);
}

// Differs from an empty string, so a key that is absent can be told from one stored with empty
// text.
const juce::String missing ("<missing>");
} // namespace

class SettingsPanel : public ::testing::Test
{
protected:
    // The file as another plug-in instance (another process) leaves it: the given keys replaced,
    // a missing value removing its key.
    void writeAsAnotherInstance (const std::map<juce::String, std::optional<juce::String>>& values) const
    {
        // parseXML gives null for a file that is absent or unreadable; the edit then starts from
        // an empty PROPERTIES root, the form juce::PropertiesFile reads.
        auto document = juce::parseXML (home.settingsFile());
        if (document == nullptr)
            document = std::make_unique<juce::XmlElement> ("PROPERTIES");
        for (const auto& [key, value] : values)
        {
            // The old element goes first, so a replaced key appears once and a key given without a
            // value ends up absent.
            if (auto* old = document->getChildByAttribute ("name", key))
                document->removeChildElement (old, true);
            if (value)
            {
                auto* element = document->createNewChildElement ("VALUE");
                element->setAttribute ("name", key);
                element->setAttribute ("val", *value);
            }
        }
        // In a new configuration home the folder may not exist yet, and writing the file would
        // then fail.
        home.settingsFolder().createDirectory();
        // A fatal failure here leaves only this helper; the calling test still runs on and reports
        // its own checks.
        ASSERT_TRUE (document->writeTo (home.settingsFile()));
    }

    // Read from the file itself, not from any store in memory.
    juce::String onDisk (const juce::String& key) const
    {
        const auto document = juce::parseXML (home.settingsFile());
        if (document == nullptr)
            return "<no file>";
        if (auto* element = document->getChildByAttribute ("name", key))
            return element->getStringAttribute ("val");
        return missing;
    }

    // The panel starts hidden, as JUCE components do, so the first setVisible (true) is a real
    // change of visibility. 810 x 670 is the size at which the layout table below has scale 1.
    std::unique_ptr<settingsComponent> makePanel() const
    {
        auto panel = std::make_unique<settingsComponent> (*processor);
        panel->setSize (810, 670);
        return panel;
    }

    static bool shows (const settingsComponent& panel, const Option& option)
    {
        // Member access binds tighter than .*, so option.toggle is looked up first and then
        // applied to the panel.
        return (panel.*option.toggle).getToggleState();
    }

    // Declared before the processor so that the temporary home is in place when the processor is
    // constructed and remains until it has been destroyed.
    TemporaryConfigHome home;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
};

// Checks reading alone: each row puts one text in the file, opens a panel on it and then shows the
// panel again, expecting the same toggle both times.
TEST_F (SettingsPanel, StoredTextGivesTheToggleShown)
{
    struct Case
    {
        const Option* option;
        // No value means the key is absent, which is a different case from an empty text.
        std::optional<juce::String> stored; // as it is in the file
        bool toggleShown;
    };
    // Only the exact lower-case "true" counts as true. For stopGlimmet, scrambled "TRUE" therefore
    // reads as backgroundVideoOn false, which turns the inverse toggle on, while an empty or
    // missing value leaves the background running and the toggle off.
    const Case cases[] = {
        { &shareUsage, scrambled ("true"), true },
        { &shareUsage, scrambled ("false"), false },
        { &shareUsage, scrambled ("TRUE"), false },
        { &shareUsage, "true", false }, // not scrambled
        { &shareUsage, std::nullopt, false },
        { &stopGlimmet, scrambled ("true"), false },
        { &stopGlimmet, scrambled ("false"), true },
        { &stopGlimmet, scrambled ("TRUE"), true },
        { &stopGlimmet, "", false }, // empty means running
        { &stopGlimmet, std::nullopt, false },
        { &slowLights, "true", true },
        { &slowLights, "false", false },
        { &slowLights, "TRUE", false },
        { &slowLights, "1", false },
        { &slowLights, std::nullopt, false },
        { &hideDrive, "true", true },
        { &hideDrive, "TRUE", false },
        { &hideDrive, std::nullopt, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.option->name) + " stored as '" + c.stored.value_or ("<missing>") + "'");
        // The old processor goes before its file is replaced, and the new one is built after the
        // write, so no settings held in memory from the previous row can affect this one.
        processor.reset();
        home.settingsFile().deleteFile();
        writeAsAnotherInstance ({ { c.option->key, c.stored } });
        processor = std::make_unique<VorlaneAudioProcessor>();

        const auto panel = makePanel();
        EXPECT_EQ (shows (*panel, *c.option), c.toggleShown);
        // The member holds the stored meaning. With stopGlimmet stored as scrambled "false" the
        // toggle is on and backgroundVideoOn is false.
        EXPECT_EQ (panel.get()->*c.option->member, c.option->toggleIsInverse ? ! c.toggleShown : c.toggleShown);
        show (*panel);
        EXPECT_EQ (shows (*panel, *c.option), c.toggleShown) << "read again on showing";
    }
}

TEST_F (SettingsPanel, MaximumOversamplingShowsTheProcessorsFlagWhateverTheFileSays)
{
    for (const auto flag : { false, true })
    {
        // The file is given the opposite of the flag, so a panel that read the file would fail in
        // both passes.
        writeAsAnotherInstance ({ { SettingsKeys::maxOversamplingOfflineOn, juce::String (flag ? "false" : "true") } });
        processor->maxOversamplingOffline = flag;
        const auto panel = makePanel();
        EXPECT_EQ (shows (*panel, maxOversampling), flag);

        // Changing the flag behind an existing panel shows that the toggle is a copy taken at
        // opening, refreshed by the next showing.
        processor->maxOversamplingOffline = ! flag;
        EXPECT_EQ (shows (*panel, maxOversampling), flag) << "taken on showing, not live";
        show (*panel);
        EXPECT_EQ (shows (*panel, maxOversampling), ! flag);
        EXPECT_EQ (panel->maxOversamplingOfflineOn, ! flag);
    }
}

TEST_F (SettingsPanel, AFreshFileShowsEveryOptionOff)
{
    ASSERT_FALSE (home.settingsFile().exists());
    const auto panel = makePanel();
    for (const auto* option : fileOptions)
        EXPECT_FALSE (shows (*panel, *option)) << option->name;
    // With no key the background counts as on, which the inverse toggle shows as off.
    EXPECT_TRUE (panel->backgroundVideoOn);
    EXPECT_FALSE (home.settingsFile().exists()) << "opening writes nothing";
}

// Covers the order of effects for a click: the toggle flips, the file holds the new text and the
// callback has run by the time click returns, with no separate save in between.
TEST_F (SettingsPanel, AClickPutsTheOptionOnDiskAtOnceThenCallsBack)
{
    struct Case
    {
        const Option* option;
        juce::String onDiskAfterFirstClick, onDiskAfterSecondClick;
        // The callback carries the stored meaning, not the toggle: the first click on stopGlimmet
        // turns its toggle on and reports false. The second click must report the opposite.
        bool callbackAfterFirstClick;
    };
    const Case cases[] = {
        { &stopGlimmet, scrambled ("false"), scrambled ("true"), false },
        { &shareUsage, scrambled ("true"), scrambled ("false"), true },
        { &slowLights, "true", "false", true },
        { &maxOversampling, "true", "false", true },
        { &hideDrive, "true", "false", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.option->name);
        // Rows share one processor, so the file and the flag are put back here; every row then
        // starts with its toggle off and the first click turns it on.
        home.settingsFile().deleteFile();
        processor->maxOversamplingOffline = false;
        const auto panel = makePanel();
        CallbackLog log;
        installRecordingCallbacks (*panel, log);

        click (panel.get()->*c.option->toggle);
        EXPECT_TRUE (shows (*panel, *c.option));
        EXPECT_EQ (onDisk (c.option->key), c.onDiskAfterFirstClick);
        // Comparing the whole log also catches a callback that runs twice or one that belongs to
        // another option.
        EXPECT_EQ (log, (CallbackLog { { c.option->name, c.callbackAfterFirstClick } }));

        click (panel.get()->*c.option->toggle);
        EXPECT_FALSE (shows (*panel, *c.option));
        EXPECT_EQ (onDisk (c.option->key), c.onDiskAfterSecondClick);
        EXPECT_EQ (log, (CallbackLog { { c.option->name, c.callbackAfterFirstClick },
                                       { c.option->name, ! c.callbackAfterFirstClick } }));
        EXPECT_FALSE (processor->maxOversamplingOffline) << "the owner applies the option, not the panel";
    }
}

TEST_F (SettingsPanel, ClicksWithoutCallbacksStillStore)
{
    const auto panel = makePanel();
    // No callbacks are installed, so the clicks meet empty ones; storing must not depend on an
    // owner listening.
    for (const auto* option : fileOptions)
        click (panel.get()->*option->toggle);
    click (panel->closeButton);
    EXPECT_EQ (onDisk (SettingsKeys::slowDownLightsOn), "true");
    // The click turned the inverse toggle on, so the stored value is "false".
    EXPECT_EQ (onDisk (SettingsKeys::backgroundVideoOn), scrambled ("false"));
}

// Goes both ways through the file: the panel writes the opt-in for a newly built processor to
// read, then that processor's analytics withdraws it for the panel to read.
TEST_F (SettingsPanel, TheRecordersOptInAndThePanelReadWhatTheOtherWrote)
{
    const auto panel = makePanel();
    click (panel->shareUsageDataToggle);
    // Built after the click, so it loads the file the panel has just written.
    VorlaneAudioProcessor secondInstance;
    ASSERT_NE (secondInstance.analytics.getSettings(), nullptr);
    EXPECT_TRUE (secondInstance.analytics.userHasOptedIn.load());

    secondInstance.analytics.optUserIn (false);
    // Puts the withdrawn opt-in on disk now; the panel reads the file on its next showing and
    // would otherwise still find the old value.
    secondInstance.analytics.getSettings()->saveIfNeeded();
    show (*panel);
    EXPECT_FALSE (panel->shareUsageDataToggle.getToggleState());
    EXPECT_EQ (settingsComponent::xorEncryptDecrypt (settingsComponent::xorEncryptDecrypt ("true")), "true");
}

TEST_F (SettingsPanel, AValueAnotherInstanceWroteShowsOnTheNextShowingAndRunsNoCallback)
{
    auto panel = makePanel();
    CallbackLog log;
    installRecordingCallbacks (*panel, log);
    panel->setVisible (true);
    // Turns the option on first, so that the "false" written from outside is a visible change
    // later.
    click (panel->slowDownLightsToggle);
    // Drops the entry from the click above; whatever appears from here on would come from the
    // reload.
    log.clear();

    writeAsAnotherInstance ({ { SettingsKeys::backgroundVideoOn, scrambled ("false") },
                              { SettingsKeys::userHasOptedIn, scrambled ("true") },
                              { SettingsKeys::slowDownLightsOn, juce::String ("false") },
                              { SettingsKeys::hideDriveLevelOn, juce::String ("true") } });
    processor->maxOversamplingOffline = true;
    EXPECT_TRUE (shows (*panel, slowLights)) << "nothing changes while the panel stays open";

    panel->setVisible (false);
    panel->setVisible (true);
    EXPECT_TRUE (shows (*panel, stopGlimmet));
    EXPECT_FALSE (panel->backgroundVideoOn);
    EXPECT_TRUE (shows (*panel, shareUsage));
    EXPECT_FALSE (shows (*panel, slowLights));
    EXPECT_TRUE (shows (*panel, maxOversampling));
    EXPECT_TRUE (shows (*panel, hideDrive));
    // The reload must set the toggles without notifying. A handler run here would store the value
    // again and tell the owner of a change nobody made.
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (onDisk (SettingsKeys::slowDownLightsOn), "false") << "showing writes nothing back";
}

TEST_F (SettingsPanel, WithoutASettingsFileClicksStillFlipAndCallBackButNothingIsStored)
{
    processor->maxOversamplingOffline = true;
    // Both values are true, so a panel that read this file in spite of its null settings would
    // show these toggles on.
    writeAsAnotherInstance ({ { SettingsKeys::slowDownLightsOn, juce::String ("true") },
                              { SettingsKeys::userHasOptedIn, scrambled ("true") } });
    const auto before = home.settingsFile().loadFileAsString();

    // The second argument is the settings store; null gives a panel that keeps its values in
    // memory only.
    settingsComponent panel (*processor, nullptr);
    panel.setSize (810, 670);
    for (const auto* option : fileOptions)
        EXPECT_FALSE (shows (panel, *option)) << option->name;
    EXPECT_TRUE (shows (panel, maxOversampling));

    CallbackLog log;
    installRecordingCallbacks (panel, log);
    click (panel.slowDownLightsToggle);
    click (panel.stopGlimmetAnimationToggle);
    // stopGlimmet reports false because its callback carries backgroundVideoOn, while its toggle
    // went on.
    EXPECT_EQ (log, (CallbackLog { { slowLights.name, true }, { stopGlimmet.name, false } }));
    EXPECT_TRUE (panel.slowDownLightsOn);
    EXPECT_FALSE (panel.backgroundVideoOn);

    show (panel);
    // The clicked value lasts until the next showing, when the panel falls back to its missing-key
    // values.
    EXPECT_FALSE (shows (panel, slowLights)) << "nothing to reload: the missing-key value";
    EXPECT_FALSE (shows (panel, shareUsage));
    EXPECT_EQ (home.settingsFile().loadFileAsString(), before);
}

TEST_F (SettingsPanel, TheCloseButtonCallsOnCloseOnly)
{
    const auto panel = makePanel();
    CallbackLog log;
    installRecordingCallbacks (*panel, log);
    click (panel->closeButton);
    EXPECT_EQ (log, (CallbackLog { { "close", true } }));
    // Closing stores nothing, so the file is not even created.
    EXPECT_FALSE (home.settingsFile().exists());
}

TEST_F (SettingsPanel, OptionTooltipsShowOnThePanelsOwnLayerAndShowingOrHidingClearsThem)
{
    const auto panel = makePanel();
    panel->setVisible (true);
    auto& layer = panel->tooltipManager;
    const struct { const Option* option; const char* key; } rows[] = {
        { &stopGlimmet, "settingsStopGlimmetAnimation" }, { &shareUsage, "settingsShareUsageData" },
        { &slowLights, "settingsSlowDownLights" }, { &maxOversampling, "settingsMaxOversamplingOffline" },
        { &hideDrive, "settingsHideDriveLevel" },
    };
    for (const auto& row : rows)
    {
        auto& toggle = panel.get()->*row.option->toggle;
        // The handler is called directly, so the test does not depend on where the real pointer
        // is.
        toggle.mouseEnter (MouseEventBuilder (toggle).at (3, 3).build());
        EXPECT_TRUE (layer.shown && ! layer.fadingOut) << row.key;
        EXPECT_EQ (layer.currentKey, row.key);
        toggle.mouseExit (MouseEventBuilder (toggle).at (3, 3).build());
        EXPECT_TRUE (layer.fadingOut) << row.key;
    }

    // The panel is visible here, so hiding must come first: with the order reversed, the first
    // pass would change nothing and so test nothing.
    for (const auto visible : { false, true })
    {
        panel->shareUsageDataToggle.mouseEnter (MouseEventBuilder (panel->shareUsageDataToggle).build());
        // The tooltip must be fully up before the visibility change, or the fade checked below
        // could be left over from the previous pass.
        ASSERT_TRUE (layer.shown && ! layer.fadingOut);
        panel->setVisible (visible);
        EXPECT_TRUE (layer.fadingOut) << "visible " << visible;
    }
}

TEST_F (SettingsPanel, ClicksOnItsBackgroundStayOnThePanel)
{
    // These are declared before the panel, so the panel is destroyed first and leaves its parent
    // while that still exists.
    juce::Component window, controlBeneath;
    window.setSize (810, 670);
    window.setVisible (true);
    window.addAndMakeVisible (controlBeneath);
    // Covers the whole window, so a point the panel let through would come back as this control.
    controlBeneath.setBounds (window.getLocalBounds());
    const auto panel = makePanel();
    window.addAndMakeVisible (*panel);

    // The points lie outside the controls: (400, 170) falls in the gap between the first row,
    // which ends at 161, and the second, which starts at 181; (809, 669) is the last pixel.
    for (const auto point : { juce::Point<int> (5, 5), { 400, 30 }, { 400, 170 }, { 400, 600 }, { 809, 669 } })
        EXPECT_EQ (window.getComponentAt (point), panel.get()) << point.toString();
    EXPECT_EQ (window.getComponentAt (400, 150), &panel->shareUsageDataToggle);
    EXPECT_EQ (window.getComponentAt (770, 35), &panel->closeButton);
    EXPECT_EQ (window.getComponentAt (400, 550), panel.get()) << "the tooltip layer takes no clicks";
}

TEST_F (SettingsPanel, PaintsANearlyOpaqueVeilAndTheTitleInItsBox)
{
    const auto panel = makePanel();
    panel->resized();
    const auto image = UiSnapshot::of (*panel);
    // Alpha 0xfc is 252 of 255, so about 1 % of what lies beneath shows through the black. The
    // sampled point is at the lower left, away from the title and the options.
    EXPECT_EQ (UiSnapshot::colourAt (image, 2, 660), juce::Colour (0xfc000000));

    const juce::Colour grey (0xff909090);
    const auto title = panel->titleBounds();
    EXPECT_GT (UiSnapshot::inkOf (image, title, grey), 50);
    // With the check below, this shows that the title's grey keeps to its box: no such ink in the
    // strip above it, nor in the gap beneath.
    EXPECT_EQ (UiSnapshot::inkOf (image, { 0, 0, 810, title.getY() }, grey), 0);
    // At this size the title ends at 89 + 28 = 117 and the first option starts at 133, which
    // leaves a strip 16 pixels high.
    const auto gapAboveOptions = panel->shareUsageDataToggle.getY() - title.getBottom();
    EXPECT_EQ (UiSnapshot::inkOf (image, { 0, title.getBottom(), 810, gapAboveOptions }, grey), 0);
}

namespace
{
// One panel size with the rectangles expected at it. They are written out as numbers, not
// computed, so an error in the layout's arithmetic cannot repeat itself in the test.
struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> title, shareUsage, maxOversampling, slowLights, stopGlimmet, hideDrive, tooltip, close;
    int closePadding;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase; failures then name the size instead of dumping bytes.
void PrintTo (const LayoutCase& row, std::ostream* out)
{
    *out << row.width << " x " << row.height;
}
} // namespace

class SettingsPanelLayout : public ::testing::TestWithParam<LayoutCase>
{
protected:
    // Comes before the processor for the same reason as in SettingsPanel: the processor must be
    // constructed and destroyed within the temporary home's lifetime.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
};

TEST_P (SettingsPanelLayout, PlacesEveryChildAtItsRectangle)
{
    const auto& row = GetParam();
    // Layout needs no stored values, so the panel gets no settings store.
    settingsComponent panel (processor, nullptr);
    panel.setSize (row.width, row.height);
    const auto s = panel.panelScale();

    EXPECT_EQ (panel.titleBounds(), row.title);
    EXPECT_EQ (panel.shareUsageDataToggle.getBounds(), row.shareUsage);
    EXPECT_EQ (panel.maxOversamplingOfflineToggle.getBounds(), row.maxOversampling);
    EXPECT_EQ (panel.slowDownLightsToggle.getBounds(), row.slowLights);
    EXPECT_EQ (panel.stopGlimmetAnimationToggle.getBounds(), row.stopGlimmet);
    EXPECT_EQ (panel.hideDriveLevelToggle.getBounds(), row.hideDrive);
    EXPECT_EQ (panel.tooltipManager.getBounds(), row.tooltip);
    // The text area is in the layer's own coordinates, hence the same size moved to the origin.
    EXPECT_EQ (panel.tooltipManager.textArea, row.tooltip.withZeroOrigin().toFloat());
    EXPECT_EQ (panel.tooltipManager.scale, s);
    EXPECT_EQ (panel.closeButton.getBounds(), row.close);
    EXPECT_EQ (panel.closeButton.padding, row.closePadding);

    // The top and bottom rows stand for the five; 17 points at scale 0.6 gives 10.2.
    for (auto* toggle : { &panel.shareUsageDataToggle, &panel.hideDriveLevelToggle })
    {
        EXPECT_EQ (toggle->scale, s);
        EXPECT_NEAR (toggle->font.getHeightInPoints(), 17.0f * s, 0.01f);
        EXPECT_EQ (toggle->font.getTypefaceName(), EmbeddedFonts::get (EmbeddedFonts::Face::interTightLight)->getName());
    }
}

// Sizes at scales 1, 0.6 (486 / 810) and 2, then a wider one. The close button and the tooltip
// scale exactly, such as 750 to 450 and 1500, but the first option's top goes from 133 to 82 and
// 261, so option rows cannot be derived by multiplying. At width 1000 the extra 190 pixels widen
// the rows from 698 to 888, push the close button from 750 to 940 and move the centred title and
// tooltip by 95.
INSTANTIATE_TEST_SUITE_P (
    Scales, SettingsPanelLayout,
    ::testing::Values (
        LayoutCase { 810, 670, { 297, 89, 215, 28 }, { 56, 133, 698, 28 }, { 56, 181, 698, 28 }, { 56, 229, 698, 28 },
                     { 56, 277, 698, 28 }, { 56, 325, 698, 28 }, { 125, 525, 560, 60 }, { 750, 15, 45, 45 }, 15 },
        LayoutCase { 486, 402, { 178, 53, 129, 16 }, { 33, 82, 420, 16 }, { 33, 111, 420, 16 }, { 33, 140, 420, 16 },
                     { 33, 169, 420, 16 }, { 33, 197, 420, 16 }, { 75, 315, 336, 36 }, { 450, 9, 27, 27 }, 9 },
        LayoutCase { 1620, 1340, { 595, 179, 430, 56 }, { 112, 261, 1396, 56 }, { 112, 357, 1396, 56 },
                     { 112, 453, 1396, 56 }, { 112, 549, 1396, 56 }, { 112, 645, 1396, 56 }, { 250, 1050, 1120, 120 },
                     { 1500, 30, 90, 90 }, 30 },
        // Wider than the design: the scale stays 1 and the rows stretch with the width.
        LayoutCase { 1000, 670, { 392, 89, 215, 28 }, { 56, 133, 888, 28 }, { 56, 181, 888, 28 }, { 56, 229, 888, 28 },
                     { 56, 277, 888, 28 }, { 56, 325, 888, 28 }, { 220, 525, 560, 60 }, { 940, 15, 45, 45 }, 15 }));
