/*
 * Runs the preset header inside a real editor, with preset files written to a temporary
 * environment. A test writes presets, makes one current by setting two properties of the
 * processor's state, then steps with method calls, button clicks or the hover areas. The outcome
 * is read from the state, the release parameter, the labels and the modified mark. The editor's
 * timer is stopped in SetUp, so a test that needs a refresh calls timerCallback() itself.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"

#include <sys/stat.h>

// The main window's preset header: previous and next through every preset, the name and author shown,
// and the "*" of a changed preset.
namespace
{
// triggerClick() only posts a message, so the message loop has to run for a moment before the
// button's handler has been called.
void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// The OpenedEditor base, and with it the processor, is built before the environment member below.
// The editor comes last, since SetUp opens it once both exist.
class PresetHeader : public ::testing::Test, public OpenedEditor
{
protected:
    // The refresh tick never runs between a click and what the test reads.
    void SetUp() override
    {
        open();
        main().stopTimer();
    }

    // Each preset has a release of its own, so a test sees which one was loaded.
    juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& author = "Ann")
    {
        // A separate processor writes the file, so the release of the one under test stays
        // untouched and can change only through a load. Note the argument order: author before
        // name.
        VorlaneAudioProcessor writer;
        setPlainValue (writer, "release", releaseFor (name));
        const auto file = folder.getChildFile (name + ".xml");
        EXPECT_TRUE (PresetManagerOstrel::savePresetAsXML (writer.apvts, file, author, name));
        return file;
    }

    // The low six bits of the hash give 0 to 63, hence a release from 0.1 to 6.4. For "x" the hash
    // is 120, 120 & 63 is 56 and the release 5.7; "y" gives 5.8. Names that agree in those bits
    // would share a release, so choose names that differ there.
    static float releaseFor (const juce::String& name) { return (float) (name.hashCode() & 63) / 10.0f + 0.1f; }

    // The root element is never closed, so the file is listed by its name but cannot be parsed.
    static juce::File writeBroken (const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".xml");
        file.replaceWithText ("<?xml version=\"1.0\"?><notAPreset");
        return file;
    }

    // Changes only the name and path in the state and loads nothing, so the release keeps its old
    // value until a step really loads a file.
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

    // Starting on the last preset of A, the first step crosses into B, the second wraps from the
    // end to the start, and the step back wraps the other way.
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
    // x is the first entry, so this step wraps to the end and must land on z without stopping at
    // the broken y.
    main().navigateToPrevPreset();
    expectLoaded (z);
}

TEST_F (PresetHeader, WithNothingLoadableTheHeaderAndTheMarkStay)
{
    const auto a = environment.makeFactoryCategory ("A");
    writeBroken (a, "y");
    processor->apvts.state.setProperty ("presetName", "Mine", nullptr);
    main().presetModified = true;
    // Listens while both steps fail, to show that an attempt that loads nothing does not leave a
    // parameter gesture open.
    GestureRecorder gestures (*processor);

    main().navigateToNextPreset();
    main().navigateToPrevPreset();
    EXPECT_EQ (currentName(), "Mine");
    EXPECT_TRUE (main().presetModified) << "nothing was loaded, so the changes are still there";
    gestures.expectNoOpenGesture();

    // Moves from a list whose only entry cannot be loaded to an empty list. The name must survive
    // both.
    a.getChildFile ("y.xml").deleteFile();
    main().navigateToNextPreset();
    EXPECT_EQ (currentName(), "Mine") << "no presets at all: nothing happens";
}

TEST_F (PresetHeader, TheBrowsersReportClearsTheMarkAndStoresTheValuesAfterTheLoad)
{
    main().presetModified = true;
    // Stands for the load that the browser has already done: the release changes first and
    // presetChanged() is called after it, so the stored comparison values must include 7.5.
    setPlainValue (*processor, "release", 7.5f);
    main().presetChanged();
    EXPECT_FALSE (main().presetModified);
    EXPECT_EQ (main().trackedParameterValues, main().currentTrackedPresetParameterValues());
    EXPECT_EQ (main().trackedParameterValues.size(), 19);
    EXPECT_EQ (main().trackedParameterValues.getLast(), 0.0f) << "limiterDevMode names no parameter";
}

TEST_F (PresetHeader, TheHeaderShowsNameAuthorAndTheMarkOfATrackedChange)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto x = writePreset (a, "x", "Ann");
    const auto y = writePreset (a, "y", "");
    auto& m = main();
    // Reads only what the labels hold now and refreshes nothing, so each check shows whether the
    // action before it updated the header.
    const auto header = [&m] { return m.presetNameLabel.getText() + " | " + m.presetAuthorLabel.getText(); };

    EXPECT_EQ (header(), "Fresh Start | ") << "a state without a name";
    // Nothing but the state is written here and the timer is stopped, so the labels must follow
    // the state's properties by themselves.
    makeCurrent (x);
    EXPECT_EQ (header(), "x | By Ann");

    // The mark appears straight from the click, with no tick in between.
    click (m.releaseUpButton);
    EXPECT_EQ (header(), "x* | By Ann");

    click (m.nextPresetButton);
    EXPECT_EQ (header(), "y | ") << "no author shows no \"By \"";
    click (m.nextPresetButton);
    EXPECT_EQ (header(), "x | By Ann") << "wrapped, the mark cleared";
    click (m.prevPresetButton);
    EXPECT_EQ (header(), "y | ");

    click (m.modeSelection.buttons[ModeSelectionComponent::nextButton]);
    EXPECT_EQ (header(), "y* | ") << "a mode click marks the preset";

    // The mark is set directly on the field, so the display is refreshed by hand. With an empty
    // name even a set mark must not leave a lone "*".
    processor->apvts.state.setProperty ("presetName", "", nullptr);
    m.presetModified = true;
    m.updatePresetNameDisplay();
    EXPECT_EQ (header(), " | ") << "an empty name takes no mark";
}

TEST_F (PresetHeader, TheHoverAreasOverTheArrowsStepWithoutTooltips)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto x = writePreset (a, "x");
    const auto y = writePreset (a, "y");
    const auto z = writePreset (a, "z");
    makeCurrent (y);

    // The bounds are set first so that (5, 5) lies inside the area when the button is released.
    // The handlers are called directly, so no message loop is needed before the result is read.
    const auto pressAndRelease = [] (TooltipOverlayComponent& area) {
        area.setBounds (0, 0, 20, 20);
        area.mouseDown (MouseEventBuilder (area).at (5, 5).build());
        area.mouseUp (MouseEventBuilder (area).at (5, 5).build());
    };
    auto& areas = main().tooltipOverlays;
    pressAndRelease (areas[MainComponentOstrel::nextPresetOverlay]);
    expectLoaded (z);
    // Two steps back from z pass y and end at x, which also shows that one press makes one step.
    pressAndRelease (areas[MainComponentOstrel::prevPresetOverlay]);
    pressAndRelease (areas[MainComponentOstrel::prevPresetOverlay]);
    expectLoaded (x);
    EXPECT_TRUE (areas[MainComponentOstrel::nextPresetOverlay].tooltipKey.isEmpty());
    EXPECT_FALSE (static_cast<bool> (areas[MainComponentOstrel::nextPresetOverlay].onHover));
}

TEST_F (PresetHeader, AHostilePresetPathGivesNoAuthorAndNoHang)
{
    const auto a = environment.makeFactoryCategory ("A");
    writePreset (a, "x", "Ann");
    // A copy of x.xml outside the preset folders that differs only in its author. If the header
    // followed this path it would show "By Mallory".
    const auto outside = environment.rootFolder().getChildFile ("elsewhere/x.xml");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText (a.getChildFile ("x.xml").loadFileAsString().replace ("Ann", "Mallory"));
    // Opening a FIFO for reading blocks until something writes to it, so a header that opened this
    // path would hang the test. The ASSERT makes sure that the FIFO really exists.
    const auto fifo = a.getChildFile ("fifo.xml");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The names decide what is expected. For "x" the path is refused and the preset of that name
    // in the list supplies "By Ann"; the other names have no readable preset, so the author stays
    // empty.
    const std::pair<const char*, juce::String> cases[] {
        { "x", outside.getFullPathName() }, { "fifo", fifo.getFullPathName() }, { "zero", "/dev/zero" },
        { "A", a.getFullPathName() },       { "x", "../../x.xml" },
    };
    for (const auto& [name, path] : cases)
    {
        SCOPED_TRACE (path);
        processor->apvts.state.setProperty ("presetName", name, nullptr);
        processor->apvts.state.setProperty ("presetFullPath", path, nullptr);
        main().updatePresetNameDisplay();
        EXPECT_NE (main().presetAuthorLabel.getText(), "By Mallory");
        if (juce::String (name) != "x")
            EXPECT_EQ (main().presetAuthorLabel.getText(), "");
        else
            EXPECT_EQ (main().presetAuthorLabel.getText(), "By Ann") << "found by name in the list instead";
    }
}

TEST_F (PresetHeader, ATrackedChangeSeenByTheTickMarksThePresetUntilTheNextLoad)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto x = writePreset (a, "x");
    writePreset (a, "y");
    makeCurrent (x);
    auto& m = main();
    // Stands in for the stopped timer, so each step is followed by exactly one refresh.
    const auto tick = [&m] { m.timerCallback(); };
    tick();

    struct Step
    {
        const char* name;
        std::function<void()> act;
        const char* shown;
    };
    // The steps build on each other and their order matters: the fourth undoes the third and the
    // last clears its mark. The mark records that a change happened and is not a comparison with
    // the loaded values, so moving the knob back does not remove it.
    const Step steps[] {
        { "global bypass is not tracked", [this] { hostSets ("globalBypassed", 1.0f); }, "x" },
        { "1:1 on with the output already matching", [this] { hostSets ("oneToOneButton", 1.0f); }, "x" },
        { "a knob moves", [this] { hostSets ("weight", 0.5f); }, "x*" },
        { "moving it back keeps the mark", [this] { hostSets ("weight", 0.0f); }, "x*" },
        { "the next preset clears it", [&m] { m.navigateToNextPreset(); }, "y" },
    };
    for (const auto& step : steps)
    {
        step.act();
        tick();
        EXPECT_EQ (m.presetNameLabel.getText(), step.shown) << step.name;
    }
}
