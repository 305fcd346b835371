/*
 * Paints the main window into an off-screen image and checks the pixels, together with the state a
 * paint changes. Tests put values in the processor's atomics, its state tree or its parameters,
 * then read the result back by position and colour. Level peaks reach the bars only through ticks,
 * which the fixture runs by hand on its own clock. Drive level, loudness readings and the theme
 * are picked up by the paint itself, so a discarded painted() call still matters. The pixel
 * positions written as plain numbers hold at 100 %, the size SetUp chooses.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "support/UiSnapshot.h"
#include "widgets/WidgetConventions.h"

namespace
{
const juce::Identifier themeProperty ("unitBaseAltActive");
constexpr int outputLeftMeter = 2;

bool isLevelBarPixel (juce::Colour c)
{
    // Blue must lead red by more than 40, while the grey test wants them less than 8 apart, so no
    // pixel can count as both kinds of bar.
    return c.getBlue() > 150 && c.getBlue() - c.getRed() > 40;
}

bool isGreyBarPixel (juce::Colour c)
{
    // The channels are promoted to int before the subtraction, so a negative difference is
    // possible and needs std::abs. The floor of 0x50 keeps darker neutral pixels from counting as
    // bar.
    return c.getRed() > 0x50 && std::abs (c.getRed() - c.getBlue()) < 8 && std::abs (c.getRed() - c.getGreen()) < 8;
}
} // namespace

// The window's own drawing (children paint themselves and have tests of their own), at 100 %.
class MainWindowPaint : public ::testing::Test, public OpenedEditor
{
protected:
    // The editor has to be open before main() can be used. The ballistics are then rebuilt from
    // the test's clock, so that their start time and the later ticks share one time base.
    void SetUp() override
    {
        open();
        main().applyChosenSizeStep (2);
        main().readTickClockMs = [this] { return clockMs; };
        main().meterBallistics = MeterBallistics (clockMs);
    }

    // Calls paint directly, so child components are not drawn over the result. An empty clip means
    // the whole window; with a clip, the pixels outside it stay transparent. The paint works on
    // the live window and can change its theme, its readouts and its deferral count.
    juce::Image painted (juce::Rectangle<int> clip = {})
    {
        juce::Image image (juce::Image::ARGB, main().getWidth(), main().getHeight(), true);
        juce::Graphics g (image);
        if (! clip.isEmpty())
            g.reduceClipRegion (clip);
        main().paint (g);
        return image;
    }

    // The clock moves first, as the callback reads it to find out how much time has passed. No
    // message loop is involved: the tick has finished when this returns.
    void tick (double dtMs = 16.0)
    {
        clockMs += dtMs;
        main().timerCallback();
    }

    // Peaks arriving from the audio thread on every tick until one publication has passed.
    void publishLevel (int meter, float levelDb)
    {
        // Four ticks of 16 ms make 64 ms, enough to pass the 50 ms a publication gathers; three
        // would give only 48. The peak is stored again for each tick because a tick takes it out
        // of the atomic.
        for (int i = 0; i < 4; ++i)
        {
            processor->levelMeterPeakDb[meter].store (levelDb);
            tick();
        }
    }

    // A strip one pixel wide down the middle of a meter 9 units across. The left edges in xs are
    // for 100 % and are indexed by meter, so outputLeftMeter picks 788.5. Height and top come from
    // the unit base, which the bars span.
    juce::Rectangle<int> meterColumn (int meter) const
    {
        const float xs[] { 1.75f, 12.5f, 788.5f, 799.25f };
        const auto area = editor->mainComponent.getUnitBaseBounds();
        const int x = Widgets::R (xs[meter], editor->scale) + Widgets::R (9.0f, editor->scale) / 2;
        return { x, area.getY(), 1, area.getHeight() };
    }

    // Share of the meter's height the bar fills, by the topmost pixel of the bar's colour.
    float barFraction (const juce::Image& image, int meter, bool (*isBar) (juce::Colour))
    {
        const auto column = meterColumn (meter);
        // Scans downwards and stops at the first match, so what lies beneath is not examined. With
        // a column 200 high and the first match 60 below its top, the result is 140 / 200 = 0.7.
        for (int y = column.getY(); y < column.getBottom(); ++y)
            if (isBar (UiSnapshot::colourAt (image, column.getX(), y)))
                return (float) (column.getBottom() - y) / (float) column.getHeight();
        return 0.0f;
    }

    // Counts bright pixels along a single row, 64 columns wide, so a full track gives 64. The
    // scale is fixed at 1, which makes the count valid only while the window is at 100 %.
    int whitePixelsInDriveTrack (const juce::Image& image)
    {
        const int y = Widgets::R (98.75f, 1.0f);
        int count = 0;
        for (int x = Widgets::R (715.25f, 1.0f); x < Widgets::R (715.25f, 1.0f) + Widgets::R (64.0f, 1.0f); ++x)
            count += UiSnapshot::colourAt (image, x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    }

    void setBypassed (bool bypassed) { hostSets ("globalBypassed", bypassed ? 1.0f : 0.0f); }

    double clockMs = 1000.0;
};

// The bar is linear in decibels over 18.31 dB: -6 dB fills 12.31 / 18.31 = 0.67 of the height.
// Levels above 0 dB stay at full height and levels below -18.31 dB at none.
TEST_F (MainWindowPaint, LevelBarsSpanTheUnitBaseFromMinus18Point31ToFullScale)
{
    struct Case
    {
        float levelDb, fraction;
    };
    for (const auto& row : { Case { -6.0f, (18.31f - 6.0f) / 18.31f }, Case { 0.0f, 1.0f }, Case { 3.0f, 1.0f },
                             Case { -18.31f, 0.0f }, Case { -30.0f, 0.0f } })
    {
        SCOPED_TRACE (row.levelDb);
        // A fresh start for each row, because a shown level falls slowly. Going from the 3 dB row
        // to -18.31 at 8.6 dB/s would take about two and a half seconds, far more than four ticks.
        main().meterBallistics = MeterBallistics (clockMs);
        publishLevel (outputLeftMeter, row.levelDb);
        // Confirms that the level arrived before any pixel is read, so a failure further down
        // points at the drawing and not at the ballistics.
        ASSERT_FLOAT_EQ (main().meterBallistics.shownLevelDb (outputLeftMeter), row.levelDb);
        const auto image = painted();
        EXPECT_NEAR (barFraction (image, outputLeftMeter, isLevelBarPixel), row.fraction, 0.01f);
        EXPECT_EQ (barFraction (image, 0, isLevelBarPixel), 0.0f) << "the input meter had no peak";
    }
}

TEST_F (MainWindowPaint, BarsTurnGreyWhileBypassed)
{
    publishLevel (outputLeftMeter, -6.0f);
    setBypassed (true);
    const auto image = painted();
    EXPECT_EQ (barFraction (image, outputLeftMeter, isLevelBarPixel), 0.0f);
    // The height is that of the same -6 dB when not bypassed, 12.31 / 18.31: bypass changes the
    // bar's colour but not its length.
    EXPECT_NEAR (barFraction (image, outputLeftMeter, isGreyBarPixel), 0.67f, 0.01f);
}

TEST_F (MainWindowPaint, DriveBarRisesLogarithmicallyAndEmptiesWhileBypassed)
{
    // The caption ends at y 90, above the row near 98.75 on which the track is counted, so its
    // letters cannot add to the bar.
    const juce::Rectangle<int> caption (714, 72, 74, 18);
    struct Case
    {
        float driveLevel;
        bool bypassed;
        float fraction;
    };
    // The rows fit log10 (1 + 9 * level / 1000): 1000 / 9 gives log10 (2) = 0.30 and 1000 gives
    // log10 (10) = 1. Levels above 1000 stay full, and the negative level draws an empty bar just
    // as 0 does.
    for (const auto& row : { Case { 1000.0f / 9.0f, false, 0.30f }, Case { 1000.0f, false, 1.0f },
                             Case { 5000.0f, false, 1.0f }, Case { -1.0f, false, 0.0f }, Case { 0.0f, false, 0.0f },
                             Case { 1000.0f, true, 0.0f } })
    {
        SCOPED_TRACE (juce::String (row.driveLevel) + (row.bypassed ? " bypassed" : ""));
        processor->driveLevel.store (row.driveLevel);
        setBypassed (row.bypassed);
        const auto image = painted();
        // The tolerance of 0.035 is a little over two of the 64 columns, which leaves room for
        // rounding at the ends of the bar.
        EXPECT_NEAR ((float) whitePixelsInDriveTrack (image) / 64.0f, row.fraction, 0.035f);
        const auto captionInk = row.bypassed ? juce::Colour (0xff808080) : juce::Colours::white;
        EXPECT_GT (UiSnapshot::inkOf (image, caption, captionInk, 20), 20) << "the caption in its colour";
    }
}

TEST_F (MainWindowPaint, HiddenDriveLevelDrawsNoDriveDisplay)
{
    // A level that would fill the whole track, so an empty track can only come from the hide flag.
    processor->driveLevel.store (1000.0f);
    main().hideDriveLevel = true;
    const auto image = painted();
    EXPECT_EQ (whitePixelsInDriveTrack (image), 0);
    EXPECT_EQ (UiSnapshot::inkOf (image, { 714, 72, 74, 18 }, juce::Colours::white, 20), 0);
}

TEST_F (MainWindowPaint, ReadoutsKeepTheirValueThroughEmptyReadings)
{
    auto& meter = processor->outputLoudnessMeter;
    struct Step
    {
        float shortTerm, integrated, truePeak;
        const char *shortTermText, *integratedText, *truePeakText;
    };
    // The steps build on one another and must keep their order. A dash stands until the first real
    // reading; afterwards an empty one (-300 or exactly 0 for loudness, -100 or lower for the
    // peak) leaves the old text. In the fourth step the integrated "0.0" is still the rounded
    // -0.04, shown without a minus sign. The peaks fit rounding ten times the value half to even:
    // -3.5 gives -4, and 12.5 gives 12.
    const Step steps[] { { -300.0f, -300.0f, -100.0f, "-", "-", "-" },
                         { 0.0f, 0.0f, -120.0f, "-", "-", "-" },
                         { -14.3f, -0.04f, -0.35f, "-14.3", "0.0", "-0.4" },
                         { -300.0f, 0.0f, -100.0f, "-14.3", "0.0", "-0.4" },
                         { -8.0f, -23.96f, 1.25f, "-8.0", "-24.0", "1.2" } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.shortTerm) + " " + juce::String (step.integrated) + " " + juce::String (step.truePeak));
        meter.shortTermLoudness.store (step.shortTerm);
        meter.integratedLoudness.store (step.integrated);
        processor->truePeakMaxDb.store (step.truePeak);
        // The image is not needed: the readouts take over the stored values during the paint, so
        // without it the texts would still be those of the step before.
        painted();
        EXPECT_EQ (main().loudnessReadouts.shortTermText(), step.shortTermText);
        EXPECT_EQ (main().loudnessReadouts.integratedText(), step.integratedText);
        EXPECT_EQ (main().loudnessReadouts.truePeakText(), step.truePeakText);
    }
}

TEST_F (MainWindowPaint, BypassShowsTheInputMetersReadings)
{
    // The two meters get different values so that the text alone tells which one was read.
    processor->inputLoudnessMeter.shortTermLoudness.store (-20.0f);
    processor->outputLoudnessMeter.shortTermLoudness.store (-10.0f);
    painted();
    EXPECT_EQ (main().loudnessReadouts.shortTermText(), "-10.0");
    setBypassed (true);
    painted();
    EXPECT_EQ (main().loudnessReadouts.shortTermText(), "-20.0");
}

TEST_F (MainWindowPaint, NumbersStayEmptyForTenTicksAfterTheLoudnessClick)
{
    // The number areas begin at y 108, where the caption area ends, so ink in one is not counted
    // for the other.
    const juce::Rectangle<int> numbers[] { { 140, 108, 162, 31 }, { 324, 109, 162, 31 }, { 502, 108, 162, 31 } };
    const juce::Rectangle<int> captions (139, 84, 525, 24);
    const auto numbersInk = [&] (const juce::Image& image) {
        int ink = 0;
        for (const auto& area : numbers)
            ink += UiSnapshot::inkOf (image, area, juce::Colours::white, 40);
        return ink;
    };
    processor->outputLoudnessMeter.shortTermLoudness.store (-14.3f);
    processor->outputLoudnessMeter.integratedLoudness.store (-12.0f);
    processor->truePeakMaxDb.store (-1.0f);
    // Shows that the numbers do leave ink in these areas; without this, the zeros expected below
    // would prove nothing.
    EXPECT_GT (numbersInk (painted()), 100);

    main().loudnessReadouts.reset();
    for (int i = 0; i < 9; ++i)
    {
        tick();
        const auto image = painted();
        EXPECT_EQ (numbersInk (image), 0) << "after tick " << i + 1;
        EXPECT_GT (UiSnapshot::inkOf (image, captions, juce::Colours::white, 40), 100) << "captions stay";
    }
    tick();
    EXPECT_GT (numbersInk (painted()), 100) << "the tenth tick ends the blank";
    // Nothing was stored again since the reset, so the value comes back from the processor's
    // meter, which still holds it.
    EXPECT_EQ (main().loudnessReadouts.shortTermText(), "-14.3");
}

// The theme flips only in a paint that covers the whole window (4 pixels of slack at each edge),
// or at the ninth partial paint; a partial paint asks for a whole one.
TEST_F (MainWindowPaint, ThemeFlipWaitsForAWholeWindowPaint)
{
    struct Case
    {
        juce::Rectangle<int> clip;
        bool whole;
    };
    // At 100 % the window is 810 by 670. The clip { 4, 4, 802, 662 } ends at 806 and 666, leaving
    // exactly 4 pixels free on each side, and counts as whole. The next four rows leave 5 pixels
    // free at one edge each, left, top, right and bottom, and do not.
    for (const auto& row : { Case { { 0, 0, 810, 670 }, true }, Case { { 4, 4, 802, 662 }, true },
                             Case { { 5, 0, 805, 670 }, false }, Case { { 0, 5, 810, 665 }, false },
                             Case { { 0, 0, 805, 670 }, false }, Case { { 0, 0, 810, 665 }, false },
                             Case { { 788, 167, 20, 379 }, false } })
    {
        SCOPED_TRACE (row.clip.toString());
        // The rows share one window, so each asks for the opposite of whatever theme the row
        // before left on show.
        const bool before = main().unitBaseAltShown;
        processor->apvts.state.setProperty (themeProperty, ! before, nullptr);
        painted (row.clip);
        EXPECT_EQ (main().unitBaseAltShown, row.whole ? ! before : before);
        EXPECT_EQ (main().themeDeferredPaintCount, row.whole ? 0 : 1);
        // The unclipped paint completes a deferred switch and brings the deferral count back to 0,
        // which the next partial row relies on when it expects 1.
        painted();
        EXPECT_EQ (main().unitBaseAltShown, ! before);
    }
}

TEST_F (MainWindowPaint, NinthPartialPaintAppliesTheThemeAnyway)
{
    const juce::Rectangle<int> meterStrip (788, 167, 20, 379);
    processor->apvts.state.setProperty (themeProperty, true, nullptr);
    ASSERT_FALSE (main().unitBaseAltShown);
    for (int i = 1; i <= 8; ++i)
    {
        painted (meterStrip);
        EXPECT_FALSE (main().unitBaseAltShown) << "partial paint " << i;
        EXPECT_EQ (main().themeDeferredPaintCount, i);
    }
    // The count has reached 8. This paint would be the ninth deferral, so it applies the theme
    // despite its small clip and starts the count again from 0.
    painted (meterStrip);
    EXPECT_TRUE (main().unitBaseAltShown);
    EXPECT_EQ (main().themeDeferredPaintCount, 0);
}

TEST_F (MainWindowPaint, NoFrameShowsTwoThemes)
{
    // A point of the unit base whose colour tells the themes apart.
    const auto unitPoint = editor->mainComponent.getUnitBaseBounds().getBottomLeft() + juce::Point<int> (40, -40);
    const auto defaultLook = painted().getPixelAt (unitPoint.x, unitPoint.y);
    processor->apvts.state.setProperty (themeProperty, true, nullptr);
    const auto alternateLook = painted().getPixelAt (unitPoint.x, unitPoint.y);
    // If the two themes looked alike at this point, the pixel checks below could not tell which
    // one was drawn.
    ASSERT_NE (defaultLook, alternateLook);
    processor->apvts.state.setProperty (themeProperty, false, nullptr);
    // Brings the window back to the default theme, so that the next switch is pending again when
    // the tile is painted.
    painted();

    // The window's flag, both gain reduction displays and the four knobs have to change together.
    // The children draw themselves, so one left behind would show the other theme next to the
    // window's own drawing.
    const auto expectOneTheme = [this] (bool alternate) {
        EXPECT_EQ (main().unitBaseAltShown, alternate);
        EXPECT_EQ (main().gainReductionMeter.unitBaseAlt, alternate);
        EXPECT_EQ (main().gainReductionGlimmet.unitBaseAlt, alternate);
        const auto& sheet = alternate ? processor->knobSpriteSheetAlt : processor->knobSpriteSheet;
        // Comparing juce::Image objects asks whether they share the same pixel data, so the knob
        // must use the processor's sheet itself and not a copy that looks the same.
        for (auto* knob : { &main().balanceKnob, &main().softSatKnob, &main().weightKnob, &main().widthKnob })
            EXPECT_TRUE (knob->knobSheet == sheet);
    };

    processor->apvts.state.setProperty (themeProperty, true, nullptr);
    // A square of 20 pixels around the test point: it contains the point but is much too small to
    // count as a whole-window paint.
    const juce::Rectangle<int> tile (unitPoint.x - 10, unitPoint.y - 10, 20, 20);
    EXPECT_EQ (painted (tile).getPixelAt (unitPoint.x, unitPoint.y), defaultLook) << "the tile keeps the shown theme";
    expectOneTheme (false);
    EXPECT_EQ (painted().getPixelAt (unitPoint.x, unitPoint.y), alternateLook);
    expectOneTheme (true);
}

// The backdrop is drawn once per size and theme and then copied: after a size or theme change the
// copy must match a backdrop drawn afresh. Its bands are drawn on several threads at once, which
// the thread sanitizer's run watches.
TEST_F (MainWindowPaint, KeptBackdropFollowsSizeAndThemeChanges)
{
    // The sizes are compared first, then every seventh pixel in both directions, which keeps the
    // comparison quick at 200 %.
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); y += 7)
            for (int x = 0; x < a.getWidth(); x += 7)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Emptying the cache forces the next paint to draw the backdrop anew. Take the image to be
    // compared before calling this, as the kept backdrop is gone afterwards.
    const auto paintedAfresh = [this] {
        main().backdropCache = {};
        return painted();
    };

    // Fills the cache at 100 % in the default theme. Without an older backdrop in place, the
    // checks below could not catch one being used after the change.
    painted();
    main().applyChosenSizeStep (7);
    const auto resized = painted();
    EXPECT_EQ (resized.getWidth(), 1620);
    EXPECT_TRUE (samePixels (resized, paintedAfresh())) << "after a size change";

    processor->apvts.state.setProperty (themeProperty, true, nullptr);
    // The theme flips within this very paint, so the backdrop has to be renewed in the same call
    // and not one paint later.
    const auto switched = painted();
    EXPECT_TRUE (main().unitBaseAltShown);
    EXPECT_TRUE (samePixels (switched, paintedAfresh())) << "after a theme change";
}

TEST_F (MainWindowPaint, SizeChooserShowsTheNearestStepWithoutNotifying)
{
    int notified = 0;
    // Takes the place of the window's handler and only counts. Showing a scale that was set
    // elsewhere must not look like a choice made in the box.
    main().sizeComboBox.onChange = [&notified] (int) { ++notified; };
    struct Case
    {
        float scale;
        const char* shown;
    };
    // Scales between two steps show one of the steps, and scales beyond the list show its ends:
    // 2.5 gives 200 % and 0.1 gives 60 %.
    for (const auto& row : { Case { 1.3f, "120%" }, Case { 1.7f, "180%" }, Case { 2.5f, "200%" }, Case { 0.1f, "60%" },
                             Case { 1.0f, "100%" }, Case { 1.1f, "100%" } })
    {
        main().setDisplayedSizeScaler (row.scale);
        EXPECT_EQ (main().sizeComboBox.items[main().sizeComboBox.selectedIndex], row.shown) << row.scale;
    }
    EXPECT_EQ (notified, 0);
    EXPECT_FLOAT_EQ (editor->scale, 1.0f) << "the scale itself is not changed here";
}

TEST_F (MainWindowPaint, ActiveABSideIsSetInTheEmphasisedFont)
{
    // Compares the typeface objects themselves, so a label counts as emphasised only if it uses
    // the very typeface the window holds for that purpose.
    const auto isEmphasised = [this] (juce::Label& label) {
        return label.getFont().getTypefacePtr() == main().rethinkSansExtraBoldOptions.getTypefacePtr();
    };
    // Slot 1 is side A and slot 0 is side B, the reverse of what the order of the letters
    // suggests.
    ASSERT_EQ (processor->abCurrentSlot.load(), 1) << "the initial slot index";
    main().applyABStateFonts();
    EXPECT_TRUE (isEmphasised (main().abLabelA));
    EXPECT_FALSE (isEmphasised (main().abLabelB));
    EXPECT_FALSE (isEmphasised (main().abSeparatorLabel));

    processor->abCurrentSlot.store (0);
    // Storing the slot changes only the processor's value; the labels get their fonts in this
    // call.
    main().applyABStateFonts();
    EXPECT_FALSE (isEmphasised (main().abLabelA));
    EXPECT_TRUE (isEmphasised (main().abLabelB));
    EXPECT_FALSE (isEmphasised (main().abSeparatorLabel));
}

TEST_F (MainWindowPaint, LogoFollowsThemeAndBypassFallingBackToTheDefaultTheme)
{
    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00), blue = juce::Colour (0xff0000ff),
               yellow = juce::Colour (0xffffff00);
    struct Case
    {
        bool alternate, bypassed, alternateLogos;
        juce::Colour shown;
    };
    // Each image has a colour of its own, so one pixel names the image drawn. Without alternate
    // logos the theme falls back but the bypass state is kept: the last row shows green, the
    // default theme's bypassed logo, and not red.
    for (const auto& row : { Case { false, false, true, red }, Case { false, true, true, green },
                             Case { true, false, true, blue }, Case { true, true, true, yellow },
                             Case { true, false, false, red }, Case { true, true, false, green } })
    {
        SCOPED_TRACE (juce::String (row.alternate ? "alternate" : "default") + (row.bypassed ? " bypassed" : "")
                      + (row.alternateLogos ? "" : " without alternate logos"));
        // Set again in each row, since the rows without alternate logos replace two of the images
        // with null ones.
        main().logoImage = UiSnapshot::solidImage (518, 258, red);
        main().logoBypassedImage = UiSnapshot::solidImage (518, 258, green);
        main().logoAltImage = row.alternateLogos ? UiSnapshot::solidImage (518, 258, blue) : juce::Image();
        main().logoBypassedAltImage = row.alternateLogos ? UiSnapshot::solidImage (518, 258, yellow) : juce::Image();
        processor->apvts.state.setProperty (themeProperty, row.alternate, nullptr);
        setBypassed (row.bypassed);
        const auto logoCentre = main().getLogoRepaintBounds().getCentre();
        EXPECT_EQ (UiSnapshot::colourAt (painted(), logoCentre.x, logoCentre.y), row.shown);
    }
}

TEST_F (MainWindowPaint, FaderValuesKeepAGapToTheirPointersThatGrowsWithTheWindow)
{
    // The fader and the pointer are references into the live window, so what gapAt does to them
    // happens to the window itself.
    struct Side
    {
        const char* name;
        MovingParameterOstrel& fader;
        juce::Image& pointer;
        bool pointerRightOfValue;
    };
    const Side sides[] { { "input", main().inputFader, main().inputFaderPointerImage, false },
                         { "output", main().outputFader, main().outputFaderPointerImage, true } };
    const auto gapAt = [this] (const Side& side, int sizeStep)
    {
        main().applyChosenSizeStep (sizeStep);
        auto& label = side.fader.handle.valueLabel;
        // The bounds are found in the label's own coordinates and then moved into the window's,
        // where the pointer is measured as well.
        const auto value = UiSnapshot::alphaBounds (UiSnapshot::of (label), 64)
                               + main().getLocalPoint (&label, juce::Point<int>());
        const auto withPointer = painted();
        // juce::Image shares its pixels by reference count, so this copy keeps them alive while
        // the member is emptied for the second paint. The member is put back afterwards, because
        // the next call needs the pointer again.
        const auto pointerImage = side.pointer;
        side.pointer = {};
        const auto withoutPointer = painted();
        side.pointer = pointerImage;
        // The pointer's ink: where the window's own drawing is plainly brighter with it.
        juce::Rectangle<int> pointerInk;
        for (int y = 0; y < withPointer.getHeight(); ++y)
            for (int x = 0; x < withPointer.getWidth(); ++x)
                if (withPointer.getPixelAt (x, y).getBrightness() > withoutPointer.getPixelAt (x, y).getBrightness() + 0.25f)
                    pointerInk = pointerInk.getUnion ({ x, y, 1, 1 });
        // Measures between the edges that face each other, so an overlap comes out negative and
        // fails the check for a gap above 0.
        return side.pointerRightOfValue ? pointerInk.getX() - value.getRight() : value.getX() - pointerInk.getRight();
    };
    for (const auto& side : sides)
    {
        // gapAt leaves the window at the size it measured; the next side begins at step 2 again
        // and is not affected by the 200 % left here.
        const auto atOne = gapAt (side, 2), atTwo = gapAt (side, 7);
        EXPECT_GT (atOne, 0) << side.name;
        // One pixel of tolerance covers positions that round differently at the two sizes.
        EXPECT_NEAR (atTwo, 2 * atOne, 1) << side.name << ": " << atOne << " px at 100 %, " << atTwo << " at 200 %";
    }
}
