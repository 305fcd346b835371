/*
 * Runs the mode chooser on a real processor and checks its layout, painting, clicks, host gestures
 * and hover reports. A click on a label or arrow moves the combo box and reports onModeChanged at
 * once, while the modeChoice parameter follows when the message loop has run, so the click tests
 * call runMessageLoop before they expect a new value there. In the other direction setModeFromHost
 * writes the parameter, and the chooser shows it without a user report. Tests that swap pictures
 * or set onHover on a finished fixture lay the chooser out again before they look at it.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"
#include "support/TestWindow.h"
#include "support/UiSnapshot.h"
#include "support/VirtualDisplay.h"
#include "widgets/ModeSelectionComponent.h"

namespace
{
using Chooser = ModeSelectionComponent;

const juce::Colour selectedPicture { 0xffff0000 };
const juce::Colour unselectedPicture { 0xff0000ff };

// The raw value is in the parameter's own range rather than 0 to 1, but it is held as a float, so
// rounding turns 3.0 or 2.9999 into index 3.
int modeIndex (VorlaneAudioProcessor& processor)
{
    return juce::roundToInt (processor.apvts.getRawParameterValue ("modeChoice")->load());
}

void setModeFromHost (VorlaneAudioProcessor& processor, int mode)
{
    // setValueNotifyingHost takes a normalised value, so the mode index first goes through the
    // parameter's range. No begin or end gesture is sent around it.
    auto* parameter = processor.apvts.getParameter ("modeChoice");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
}

// Calls the handlers directly, so neither the chooser's hitTest nor the stacking of overlapping
// buttons decides who gets the click. The release has to be inside the button, or JUCE does not
// count it as a click.
void click (juce::Component& button)
{
    button.mouseDown (MouseEventBuilder (button).at (2, 2).build());
    button.mouseUp (MouseEventBuilder (button).at (2, 2).build());
}

void runMessageLoop()
{
    // Thirty milliseconds of dispatching deliver the combo box's queued change notification, which
    // carries the new mode on to the parameter.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// A chooser on a real processor, laid out as the main window does at scale 1.0.
struct ChooserFixture
{
    // Declared before the chooser, which is built on its apvts; members are destroyed in reverse
    // order, so the chooser goes first.
    VorlaneAudioProcessor processor;
    Chooser chooser { processor.apvts };
    int modeChanges = 0;

    explicit ChooserFixture (bool withArtwork = true)
    {
        // The pictures go in before setBounds because the layout sizes the buttons from them.
        // Without artwork the slots stay null images.
        if (withArtwork)
            for (int i = 0; i < Chooser::numImages; ++i)
                chooser.images[(size_t) i] = processor.uiImages[Chooser::firstImageSlot + i];
        chooser.onModeChanged = [this] { ++modeChanges; };
        chooser.setBounds (0, 254, 810, 68);
        chooser.setVisible (true);
        // The offset repeats the y of the bounds, 254. The expected button positions are relative
        // to the chooser, which is why some have a negative y.
        chooser.setVerticalOffset (254);
    }

    // The buttons array holds the arrows as well as the labels, so a mode number must go through
    // buttonOfMode before it can be used as an index.
    juce::Component& modeButton (int mode) { return chooser.buttons[(size_t) Chooser::buttonOfMode (mode)]; }
};
} // namespace

TEST (ModeSelectionLayout, ButtonsAndHitAreaAtTheMainWindowsOffset)
{
    ChooserFixture fixture;
    const auto& buttons = fixture.chooser.buttons;
    EXPECT_EQ (buttons[Chooser::buttonOfMode (0)].getBounds(), juce::Rectangle<int> (208, -3, 64, 46));
    EXPECT_EQ (buttons[Chooser::previousButton].getBounds(), juce::Rectangle<int> (197, 14, 15, 14));
    EXPECT_EQ (buttons[Chooser::nextButton].getBounds(), juce::Rectangle<int> (533, 14, 15, 14));
    // The area spans from the previous arrow's left edge, 197, to the next arrow's right edge, 533
    // + 15 = 548, hence the width 351.
    EXPECT_EQ (fixture.chooser.hitArea, juce::Rectangle<int> (197, -3, 351, 49));

    // A point above the chooser's own top edge still counts, since the mode buttons start at y -3.
    EXPECT_TRUE (fixture.chooser.hitTest (197, -3));
    EXPECT_FALSE (fixture.chooser.hitTest (548, 20)) << "right edge is outside";
    EXPECT_FALSE (fixture.chooser.hitTest (100, 20)) << "the strip lets the rest through";
}

TEST (ModeSelectionLayout, AMissingSizingImageKeepsAFortyByTwentyArea)
{
    ChooserFixture fixture (false);
    // The fallback area is padded like a picture: 40 + 2 and 20 + 6 for a mode button, 40 + 10 and
    // 20 + 8 for an arrow.
    EXPECT_EQ (fixture.modeButton (0).getBounds(), juce::Rectangle<int> (208, -3, 42, 26));
    EXPECT_EQ (fixture.chooser.buttons[Chooser::previousButton].getBounds(), juce::Rectangle<int> (197, 14, 50, 28));

    // setScale lays the buttons out again without new bounds. Area and padding both double: 80 + 4
    // = 84 wide and 40 + 12 = 52 high.
    fixture.chooser.setScale (2.0f);
    EXPECT_EQ (fixture.modeButton (0).getBounds().getWidth(), 80 + 2 * 2);
    EXPECT_EQ (fixture.modeButton (0).getBounds().getHeight(), 40 + 2 * 6);
}

TEST (ModeSelectionLayout, InAnOverlapTheRightHandButtonTakesTheClick)
{
    ChooserFixture fixture;
    // Mode 0 covers x 208 to 271, so 265 is near its right end. Both asserts must hold first, or
    // the lookup below would not be about an overlap.
    ASSERT_TRUE (fixture.modeButton (0).getBounds().contains (265, 10));
    ASSERT_TRUE (fixture.modeButton (1).getBounds().contains (265, 10));
    // JUCE searches children from front to back, so the result depends on the stacking order of
    // the buttons.
    EXPECT_EQ (fixture.chooser.getComponentAt (265, 10), &fixture.modeButton (1));
}

TEST (ModeSelectionPaint, DrawsTheCurrentModesSelectedPictureAndNothingElse)
{
    ChooserFixture fixture (false);
    for (int mode = 0; mode < Chooser::numModes; ++mode)
    {
        fixture.chooser.images[(size_t) Chooser::selectedImageOf (mode)] = UiSnapshot::solidImage (40, 40, selectedPicture);
        fixture.chooser.images[(size_t) Chooser::unselectedImageOf (mode)] = UiSnapshot::solidImage (40, 40, unselectedPicture);
    }
    // The pictures were replaced after the fixture's setBounds and the size stays the same, so
    // JUCE would not call resized by itself.
    fixture.chooser.resized();
    setModeFromHost (fixture.processor, 3);

    const auto image = UiSnapshot::of (fixture.chooser);
    for (int mode = 0; mode < Chooser::numModes; ++mode)
    {
        // Five pixels in from the corner is well inside the 40 x 40 picture, away from its edges.
        const auto at = fixture.chooser.elementPosition (Chooser::buttonOfMode (mode));
        EXPECT_EQ (UiSnapshot::colourAt (image, at.x + 5, at.y + 5), mode == 3 ? selectedPicture : unselectedPicture)
            << "mode " << mode;
    }
    EXPECT_TRUE (UiSnapshot::isEmpty (image, { 0, 0, 190, 68 })) << "missing arrows draw nothing";
    EXPECT_EQ (fixture.modeChanges, 0) << "a host change repaints without reporting a user change";
}

// The bottom row of each name's ink, alone in the row as the artwork draws it; unselected, so no
// glow widens it.
std::array<int, Chooser::numModes> nameBaselines (float scale)
{
    std::array<int, Chooser::numModes> baselines {};
    for (int mode = 0; mode < Chooser::numModes; ++mode)
    {
        // A new fixture for each mode leaves the other modes' pictures null, so the measured ink
        // belongs to one name.
        ChooserFixture fixture (false);
        const auto picture = fixture.processor.uiImages[Chooser::firstImageSlot + Chooser::unselectedImageOf (mode)];
        // Both slots get the same picture because one of the modes is the current one and draws
        // from its selected slot.
        fixture.chooser.images[(size_t) Chooser::selectedImageOf (mode)] = picture;
        fixture.chooser.images[(size_t) Chooser::unselectedImageOf (mode)] = picture;
        fixture.chooser.setScale (scale);
        // In the strip the mode buttons begin above the top edge. Offset 0 with the taller bounds
        // keeps the whole name inside the snapshot.
        fixture.chooser.setVerticalOffset (0);
        fixture.chooser.setBounds (0, 0, Widgets::R (810.0f, scale), Widgets::R (340.0f, scale));
        // The limit of 128 leaves faint antialiased edge pixels out. getBottom is the first row
        // below the ink, not its last row.
        baselines[(size_t) mode] = UiSnapshot::alphaBounds (UiSnapshot::of (fixture.chooser), 128).getBottom();
    }
    return baselines;
}

TEST (ModeSelectionPaint, TheSixNamesShareOneBaseline)
{
    for (const auto scale : { 0.6f, 1.0f, 2.0f })
    {
        const auto baselines = nameBaselines (scale);
        const auto [lowest, highest] = std::minmax_element (baselines.begin(), baselines.end());
        juce::String rows;
        for (const auto row : baselines)
            rows << row << " ";
        // One row of spread passes at each scale: bottoms of 40 and 41 are accepted, 40 and 42 are
        // not.
        EXPECT_LE (*highest - *lowest, 1) << "scale " << scale << ": ink ends above rows " << rows;
    }
}

namespace
{
struct ClickCase
{
    const char* what;
    int startMode; // -1: nothing selected
    // An index into the chooser's buttons, not a mode; label cases convert with buttonOfMode.
    int button;
    int expectedMode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClickCase. Failures then show the case's name instead of its bytes.
void PrintTo (const ClickCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class ModeSelectionClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P (ModeSelectionClicks, SelectTheModeAfterTheComboBoxsNotification)
{
    const auto& row = GetParam();
    ChooserFixture fixture;
    // The parameter has no value for "nothing selected", so that case clears the combo box
    // directly. Id 0 means no selection in JUCE, and without a notification the parameter keeps
    // its old mode.
    if (row.startMode >= 0)
        setModeFromHost (fixture.processor, row.startMode);
    else
        fixture.chooser.comboBox.setSelectedId (0, juce::dontSendNotification);

    click (fixture.chooser.buttons[(size_t) row.button]);
    // Checked before the message loop runs: the report and the combo box must not wait for the
    // parameter.
    EXPECT_EQ (fixture.modeChanges, 1);
    EXPECT_EQ (fixture.chooser.comboBox.getSelectedItemIndex(), row.expectedMode);
    runMessageLoop();
    EXPECT_EQ (modeIndex (fixture.processor), row.expectedMode);
}

// The results follow index plus or minus one, modulo 6: 5 + 1 wraps to 0 and 0 - 1 to 5. With
// nothing selected the index is -1, so next gives 0 and previous gives -2, which wraps to 4.
INSTANTIATE_TEST_SUITE_P (
    ModeSelection, ModeSelectionClicks,
    ::testing::Values (ClickCase { "next on Striking wraps to Clean", 5, Chooser::nextButton, 0 },
                       ClickCase { "previous on Clean wraps to Striking", 0, Chooser::previousButton, 5 },
                       ClickCase { "previous with nothing selected gives Hot", -1, Chooser::previousButton, 4 },
                       ClickCase { "next with nothing selected gives Clean", -1, Chooser::nextButton, 0 },
                       ClickCase { "next on Open gives Vivid", 1, Chooser::nextButton, 2 },
                       ClickCase { "the Hot label", 0, Chooser::buttonOfMode (4), 4 }));

TEST (ModeSelectionGestures, ALabelOrArrowClickIsOneGestureAfterTheNotification)
{
    for (const auto button : { Chooser::buttonOfMode (3), Chooser::nextButton })
    {
        // Built anew for each button, so both clicks start from the processor's initial mode and
        // an empty record.
        ChooserFixture fixture;
        GestureRecorder gestures (fixture.processor);
        const auto before = modeIndex (fixture.processor);
        click (fixture.chooser.buttons[(size_t) button]);
        EXPECT_EQ (gestures.kindsFor ("modeChoice"), "") << "nothing before the message loop runs";
        EXPECT_EQ (modeIndex (fixture.processor), before);
        runMessageLoop();
        EXPECT_EQ (gestures.kindsFor ("modeChoice"), "begin value end") << "button " << button;
        gestures.expectNoOpenGesture();
    }
}

TEST (ModeSelectionGestures, TheCurrentModesLabelGivesNoGestureButReportsTheClick)
{
    ChooserFixture fixture;
    setModeFromHost (fixture.processor, 2);
    // Attached after the host change, so that change is not in the record.
    GestureRecorder gestures (fixture.processor);
    click (fixture.modeButton (2));
    runMessageLoop();
    EXPECT_EQ (gestures.kindsFor ("modeChoice"), "");
    // The report comes from the click itself, not from a change of the parameter, so a listener
    // must expect calls that leave the mode as it was.
    EXPECT_EQ (fixture.modeChanges, 1);
}

TEST (ModeSelectionHover, ModeButtonsReportTheirKeysAndArrowsNothing)
{
    ChooserFixture fixture;
    juce::StringArray reports;
    fixture.chooser.onHover = [&] (bool entered, const juce::String& key, int code)
    { reports.add (juce::String (entered ? "enter " : "exit ") + key + " " + juce::String (code)); };
    // onHover was set after the fixture's layout, so the layout runs once more before the first
    // event.
    fixture.chooser.resized();

    auto& hot = fixture.modeButton (4);
    hot.mouseEnter (MouseEventBuilder (hot).build());
    hot.mouseExit (MouseEventBuilder (hot).build());
    auto& next = fixture.chooser.buttons[Chooser::nextButton];
    next.mouseEnter (MouseEventBuilder (next).build());
    // Code 1 goes with entering and 2 with leaving. The arrow's mouseEnter came last and adds no
    // third entry.
    EXPECT_EQ (reports.joinIntoString (", "), "enter mode_4 1, exit mode_4 2");
}

WINDOW_TEST (ModeSelectionWindow, EnteringAModeButtonEndsTheChoosersReportAndStartsItsKey)
{
    ChooserFixture fixture;
    juce::StringArray reports;
    fixture.chooser.onHover = [&] (bool entered, const juce::String& key, int)
    { reports.add (juce::String (entered ? "enter " : "exit ") + key); };
    fixture.chooser.resized();

    // Window positions are 20 below the chooser's, so { 200, 22 } is its (200, 2): right of 197,
    // where the hit area starts, but left of mode 0 at 208 and above the arrow at y 14. { 230, 30
    // } is (230, 10), on mode 0.
    TestWindow window (fixture.chooser, { 0, 20, 810, 68 }, 820, 120);
    window.move ({ 5, 60 });
    window.move ({ 200, 22 }); // inside the hit area, on no button
    window.move ({ 230, 30 }); // Clean
    // A move within the same button must add no report.
    window.move ({ 240, 30 });
    window.move ({ 5, 60 });
    TestWindow::dispatchMessages();
    // The display's own pointer motion may repeat the passage; its first pass is the promise.
    ASSERT_GE (reports.size(), 4);
    reports.removeRange (4, reports.size());
    EXPECT_EQ (reports.joinIntoString (", "), "enter modeSelection, exit modeSelection, enter mode_0, exit mode_0");
}
