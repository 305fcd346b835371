/*
 * Steps the window's refresh tick by hand and checks what it carries from the processor to the
 * controls, and which areas it asks to repaint. Tests store peaks, readings or parameter values,
 * advance a clock of their own and call the timer callback, then read the meters, displays and
 * controls. TickedWindow serves both as the base of the fixture and as a separate object where a
 * test needs a fresh window. The on-screen test puts the editor on a desktop, because there the
 * effect of an immediate repaint is what counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OpenedEditor.h"
#include "support/GestureRecorder.h"
#include "support/RepaintRecorder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"

namespace
{
const juce::Identifier themeProperty ("unitBaseAltActive");
constexpr int inputLeft = 0, outputLeft = 2;

// The window's refresh tick stepped by the test on a clock of its own.
class TickedWindow : public OpenedEditor
{
public:
    // The two callbacks capture this object, so it has to stay where it was built for as long as
    // the window lives. Replacing the host check also keeps the real focus of the machine running
    // the tests out of the result.
    TickedWindow()
    {
        open();
        main().readTickClockMs = [this] { return clockMs; };
        main().isHostApplicationActive = [this] { return hostActive; };
        main().meterBallistics = MeterBallistics (clockMs);
    }

    void tick (double dtMs = 16.0)
    {
        clockMs += dtMs;
        main().timerCallback();
    }

    // Peaks from the audio thread before each tick, as its running maxima.
    void tickWithPeaks (float levelDb, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // Stored before each tick, as the tick takes the peaks away; a single store would be
            // followed by ticks without any peak.
            for (auto& peak : processor->levelMeterPeakDb)
                peak.store (levelDb);
            tick();
        }
    }

    float shown (int meter) { return main().meterBallistics.shownLevelDb (meter); }

    using OpenedEditor::editor;
    using OpenedEditor::hostSets;
    using OpenedEditor::main;
    using OpenedEditor::processor;

    double clockMs = 1000.0;
    bool hostActive = true;
};
} // namespace

// GoogleTest builds a new fixture for each test, so clock, window and processor start afresh every
// time.
class MainWindowTick : public ::testing::Test, public TickedWindow
{
};

TEST_F (MainWindowTick, MetersFollowPublishedPeaksWithinOnePublication)
{
    int ticks = 0;
    // An exact comparison works because a rise is shown at once and unsmoothed. The limit of 10
    // ends the loop if the level does not arrive.
    while (shown (outputLeft) != -20.0f && ticks < 10)
    {
        tickWithPeaks (-20.0f, 1);
        ++ticks;
        EXPECT_EQ (processor->levelMeterPeakDb[outputLeft].load(), -300.0f) << "each peak is taken once";
    }
    // Three ticks gather 48 ms, just short of 50; the fourth brings 64 and publishes the peak.
    EXPECT_EQ (ticks, 4) << "the first tick at which 50 ms were gathered";
    for (int meter = 0; meter < 4; ++meter)
        EXPECT_EQ (shown (meter), -20.0f) << meter;

    // Lower peaks: nothing falls until -40 is published, then 8.6 dB/s while the transport runs.
    tickWithPeaks (-40.0f, 2);
    EXPECT_EQ (shown (outputLeft), -20.0f) << "never below the last published peak";
    // Three ticks are enough this time, which fits the 14 ms left over from the first 64: 14 + 32
    // = 46 is still too short, 14 + 48 = 62 is not.
    tickWithPeaks (-40.0f, 1);
    EXPECT_NEAR (shown (outputLeft), -20.0f - 8.6f * 0.016f, 1e-4f) << "-40 published 50 ms after -20";
    // With the transport stopped the fall speeds up from 8.6 to 40 dB/s, so the next 16 ms take
    // off 0.64 dB instead of 0.14.
    processor->hostTransportRunning.store (false);
    tickWithPeaks (-40.0f, 1);
    EXPECT_NEAR (shown (outputLeft), -20.0f - 8.6f * 0.016f - 40.0f * 0.016f, 1e-4f);
    EXPECT_EQ (main().levelMeterDisplayDb[outputLeft], shown (outputLeft)) << "what paint draws";
}

TEST_F (MainWindowTick, SilenceDropsTheMetersAfterThirtyTicks)
{
    tickWithPeaks (-20.0f, 4);
    // Needed for the last check: the 80 dB from -20 down to -100 take 2 s at 40 dB/s, or 125
    // ticks, which fits into the 200 below. At 8.6 dB/s those ticks would cover less than 28 dB.
    processor->hostTransportRunning.store (false);
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ (shown (inputLeft), -20.0f) << "still held at the published peak";
    tick();
    EXPECT_LT (shown (inputLeft), -20.0f);
    for (int i = 0; i < 200; ++i)
        tick();
    // More ticks have run than the fall needs, so this also shows that the level stops at -100.
    EXPECT_EQ (shown (inputLeft), -100.0f);
}

// The MATCH GAIN step comes before the meters, so the tick that sees it switched on already lets
// the output meters fall at 150 dB/s.
TEST_F (MainWindowTick, MatchGainSpeedsTheOutputFallInTheSameTick)
{
    tickWithPeaks (-20.0f, 4);
    // Only two ticks, so that -40 is not yet published and the first fall happens in the same tick
    // that sees the button.
    tickWithPeaks (-40.0f, 2);
    // setValue tells no listener, so the button can learn of the change only from the tick.
    processor->apvts.getParameter ("matchGainButton")->setValue (1.0f);
    tickWithPeaks (-40.0f, 1);
    EXPECT_TRUE (main().matchGainButton.getToggleState());
    // In 16 ms the output falls by 150 * 0.016 = 2.4 dB, while the input, checked next, keeps its
    // usual speed and loses 0.14.
    EXPECT_NEAR (shown (outputLeft), -20.0f - 150.0f * 0.016f, 1e-4f);
    EXPECT_NEAR (shown (inputLeft), -20.0f - 8.6f * 0.016f, 1e-4f);
}

TEST_F (MainWindowTick, GainReductionReachesBothDisplaysAndReadsZeroWhileBypassed)
{
    processor->gainReductionPeakDb[0].store (6.0f);
    processor->gainReductionPeakDb[1].store (3.0f);
    tick();
    // One tick takes the glimmet to 0.88 of the 6 dB peak and the meter's two channels to 0.45 of
    // theirs. The glimmet has a single figure, here from the 6 and not the 3.
    EXPECT_NEAR (main().gainReductionGlimmet.gainReductionDb, 5.28f, 1e-4f);
    EXPECT_NEAR (main().gainReductionMeter.gainReductionDb[0], 2.7f, 1e-4f);
    EXPECT_NEAR (main().gainReductionMeter.gainReductionDb[1], 1.35f, 1e-4f);
    EXPECT_EQ (processor->gainReductionPeakDb[0].load(), -1.0f) << "taken";

    // The slots now hold -1, which means no new reading. A tick that took it for a value would let
    // the displays sink.
    tick();
    EXPECT_NEAR (main().gainReductionGlimmet.gainReductionDb, 5.28f, 1e-4f) << "nothing new holds the displays";
    EXPECT_NEAR (main().gainReductionMeter.gainReductionDb[0], 2.7f, 1e-4f);

    hostSets ("globalBypassed", 1.0f);
    // A new peak is waiting, yet both displays must read 0 after this one tick: bypass outranks
    // the reading and skips the smoothing.
    processor->gainReductionPeakDb[0].store (6.0f);
    tick();
    EXPECT_EQ (main().gainReductionGlimmet.gainReductionDb, 0.0f);
    EXPECT_EQ (main().gainReductionMeter.gainReductionDb[0], 0.0f);
    EXPECT_EQ (main().gainReductionMeter.gainReductionDb[1], 0.0f);
}

// Host automation reaches the controls that only show a parameter, without writing it back.
TEST_F (MainWindowTick, ControlsFollowTheHostWithoutWritingBack)
{
    GestureRecorder gestures (*processor);
    struct Case
    {
        const char* parameterId;
        float normalised;
        std::function<bool (MainComponentOstrel&)> shows;
    };
    // A choice parameter is normalised as index / (choices - 1): 3 / 5 is index 3 of six for
    // oversampling, and 1 is index 3, the last of four, for the dither mode.
    const Case cases[] {
        { "oversampling", 3.0f / 5.0f, [] (MainComponentOstrel& m) { return m.oversamplingComboBox.selectedIndex == 3; } },
        { "ditherMode", 1.0f, [] (MainComponentOstrel& m) { return m.ditherComboBox.selectedIndex == 3; } },
        { "balanceBypassed", 1.0f, [] (MainComponentOstrel& m) { return m.balanceKnob.lightsDisengaged; } },
        { "weightBypassed", 1.0f, [] (MainComponentOstrel& m) { return m.weightKnob.lightsDisengaged; } },
        { "widthBypassed", 1.0f, [] (MainComponentOstrel& m) { return m.widthKnob.lightsDisengaged; } },
        { "softSatBypassed", 1.0f,
          [] (MainComponentOstrel& m) {
              // Bypassing the saturation disengages its knob and the three type buttons, but the
              // previous and next buttons must stay engaged.
              return m.softSatKnob.lightsDisengaged && m.softSatTypeAButton.disengaged && m.softSatTypeBButton.disengaged
                     && m.softSatTypeCButton.disengaged && ! m.softSatPrevButton.disengaged && ! m.softSatNextButton.disengaged;
          } },
        { "matchGainButton", 1.0f, [] (MainComponentOstrel& m) { return m.matchGainButton.getToggleState(); } },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.parameterId);
        // Written behind the controls' backs, as the tick alone must bring them in step.
        processor->apvts.getParameter (row.parameterId)->setValue (row.normalised);
        // Cleared between the write and the tick, so that whatever is recorded afterwards comes
        // from the tick.
        gestures.clear();
        tick();
        EXPECT_TRUE (row.shows (main()));
        EXPECT_TRUE (gestures.events().empty()) << "the tick writes no parameter";
    }
}

// A second of ticks on the test's clock, counted by what the window asks to repaint.
TEST_F (MainWindowTick, ASecondOfSilenceWithNothingTouchedRepaintsNothing)
{
    tick(); // the first tick shows every area once
    // Created after the first tick, whose repaints would otherwise be counted. The 63 ticks that
    // follow cover 1008 ms.
    RepaintRecorder recorder (main());
    for (int i = 0; i < 63; ++i)
        tick();
    EXPECT_EQ (recorder.pixels(), 0) << recorder.areas().getBounds().toString();
}

TEST_F (MainWindowTick, AChangingValueRepaintsOnlyTheAreaThatShowsIt)
{
    struct Case
    {
        const char* what;
        std::function<void (VorlaneAudioProcessor&, int step)> feed;
        std::function<juce::Rectangle<int> (MainComponentOstrel&)> area;
    };
    // The fed values change from step to step and stay where a change can be seen: the level
    // swings between -18 and -6 dB, the drive climbs to 930, and the gain reduction moves between
    // 1 and 5 dB. Each area is a function because it has to be asked of the window built for that
    // row.
    const Case cases[] {
        { "output left level",
          [] (VorlaneAudioProcessor& p, int step) { p.levelMeterPeakDb[outputLeft].store (-12.0f + 6.0f * std::sin (0.3f * (float) step)); },
          [] (MainComponentOstrel& m) { return m.levelMeterColumn (outputLeft); } },
        { "short-term loudness",
          [] (VorlaneAudioProcessor& p, int step) { p.outputLoudnessMeter.shortTermLoudness.store (-14.0f - 0.1f * (float) step); },
          [] (MainComponentOstrel& m) { return m.loudnessResetButton.getBounds(); } },
        { "drive level", [] (VorlaneAudioProcessor& p, int step) { p.driveLevel.store (15.0f * (float) step); },
          [] (MainComponentOstrel& m) { return m.tooltipOverlays[MainComponentOstrel::driveMeterOverlay].getBounds(); } },
        { "gain reduction",
          [] (VorlaneAudioProcessor& p, int step) { p.gainReductionPeakDb[0].store (3.0f + 2.0f * std::sin (0.3f * (float) step)); },
          [] (MainComponentOstrel& m) { return m.gainReductionMeter.getBounds().getUnion (m.gainReductionGlimmet.getBounds()); } },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // A window of its own for each row, so that values still moving from the row before cannot
        // add repaints elsewhere.
        TickedWindow window;
        window.tick();
        RepaintRecorder recorder (window.main());
        for (int step = 0; step < 63; ++step)
        {
            row.feed (*window.processor, step);
            window.tick();
        }
        const auto allowed = row.area (window.main()).expanded (2);
        // Without this, a window that repainted nothing would pass, as the loop below would have
        // no area to check.
        EXPECT_GT (recorder.pixels(), 0);
        for (const auto& area : recorder.areas())
            EXPECT_TRUE (allowed.contains (area)) << area.toString() << " outside " << allowed.toString();
    }
}

TEST_F (MainWindowTick, BypassVeilFollowsTheIconBelowTheTooltips)
{
    hostSets ("globalBypassed", 1.0f);
    tick();
    auto& veil = main().bypassOverlay;
    ASSERT_TRUE (veil.isVisible());
    bool interceptsSelf = false, interceptsChildren = false;
    veil.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    // While the veil is up it takes the mouse clicks itself, so they do not reach the controls
    // underneath.
    EXPECT_TRUE (interceptsSelf && interceptsChildren);
    // Children with a higher index are drawn in front, so tooltips still appear above the veil.
    EXPECT_GT (main().getIndexOfChildComponent (&main().tooltipManager), main().getIndexOfChildComponent (&veil));
    EXPECT_EQ (main().getIndexOfChildComponent (&main().tooltipManager), main().getNumChildComponents() - 1);

    hostSets ("globalBypassed", 0.0f);
    tick();
    EXPECT_FALSE (veil.isVisible());
    veil.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    // Once bypass is off the veil must let clicks through again, besides being hidden.
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
}

TEST_F (MainWindowTick, UpdateStatusTextIsShownWhenItChanges)
{
    processor->updateChecker.setStatus ("Update Available: 1.2.0");
    // The status is kept by the processor's update checker; the tick copies it to the label.
    tick();
    EXPECT_EQ (main().updateStatusLabel.getText(), "Update Available: 1.2.0");
    EXPECT_EQ (main().updateStatusLabel.findColour (juce::Label::textColourId), juce::Colour (0xffe6e6e6));
}

TEST_F (MainWindowTick, LongPauseRestartsTheWarmUp)
{
    // Ticks every 30 ms: after the 60 warm-up ticks the interval rises to 2.
    for (int i = 0; i < 120; ++i)
        tick (30.0);
    // Makes sure the interval has really risen, as a return to 1 would otherwise show nothing.
    ASSERT_EQ (main().meterBallistics.repaintInterval(), 2);
    tick (2500.0);
    EXPECT_EQ (main().meterBallistics.repaintInterval(), 1);
    // The pause must not enter the average: 2500 ms mixed into it would leave a value far above
    // the 16 ms of a fresh start.
    EXPECT_EQ (main().meterBallistics.smoothedTickIntervalMs(), 16.0);
}

// A refresh of the editor paints the whole window at once, so a theme switch still waiting for a
// whole-window paint shows that refresh happened within the tick.
WINDOW_TEST (MainWindowTickOnScreen, HostComingToTheFrontOrAStallRefreshesTheWindow)
{
    TickedWindow window;
    auto& editor = *window.editor;
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    // Only the test ticks; the wait lets every paint in flight reach the server, as the framework
    // paints at once only when none is.
    window.main().stopTimer();
    TestWindow::dispatchMessages (500);
    // A window that is not showing gets no paints, and the checks that the theme has not changed
    // would then pass for the wrong reason.
    ASSERT_TRUE (window.main().isShowing());

    // Changes the property without painting and returns the theme a whole-window paint would bring
    // up. Until then unitBaseAltShown keeps its old value, which makes it a marker for such a
    // paint.
    const auto switchThemeUnseen = [&] {
        const bool shown = window.main().unitBaseAltShown;
        window.processor->apvts.state.setProperty (themeProperty, ! shown, nullptr);
        return ! shown;
    };

    auto wanted = switchThemeUnseen();
    // No messages are dispatched between a switch and its checks, so a repaint that is only queued
    // cannot apply the theme. The few partial paints also stay below the ninth, which would apply
    // it by itself.
    window.tick();
    EXPECT_NE (window.main().unitBaseAltShown, wanted) << "an ordinary tick repaints only the meters' areas";

    window.hostActive = false;
    window.tick();
    EXPECT_NE (window.main().unitBaseAltShown, wanted) << "the host going to the back refreshes nothing";
    // The refresh comes from the change from inactive to active, so the host has to be seen in the
    // back by one tick first.
    window.hostActive = true;
    window.tick();
    EXPECT_EQ (window.main().unitBaseAltShown, wanted) << "the host coming to the front repaints the whole window";

    // Lets the paints of the first half finish before the second switch, for the same reason as
    // the first wait.
    TestWindow::dispatchMessages (500);
    wanted = switchThemeUnseen();
    // The same host state as in the tick before, so only the gap of 2500 ms can cause this
    // refresh.
    window.tick (2500.0);
    EXPECT_EQ (window.main().unitBaseAltShown, wanted) << "a stalled host's window is repainted";
    editor.removeFromDesktop();
}

// Nothing starts the hint yet; the fades are stepped by the tick once something does.
TEST_F (MainWindowTick, StartHereHintFadesInOverAbout120TicksAndOutOver31)
{
    auto& hint = main().startHereLabel;
    hint.setVisible (true);
    // The test raises this flag and the tick lowers it when the fade ends. The limit of 200 stops
    // the loop if that does not happen.
    main().startHereFadingIn = true;
    int ticks = 0;
    while (main().startHereFadingIn && ticks < 200)
    {
        tick();
        ++ticks;
    }
    // The fade to 0.9 takes 0.0075 a tick; the sum of rounded floats may fall just short after
    // 120, which costs one tick more.
    EXPECT_GE (ticks, 120);
    EXPECT_LE (ticks, 121);
    EXPECT_FLOAT_EQ (main().startHereAlpha, 0.9f);
    EXPECT_NEAR (hint.getAlpha(), 0.9f, 1.0f / 255.0f) << "a component keeps its opacity in eight bits";

    main().startHereFadingOut = true;
    for (ticks = 0; main().startHereFadingOut && ticks < 100; ++ticks)
        tick();
    EXPECT_GE (ticks, 31) << "0.9 / 31 a tick; single-precision steps may leave a last crumb";
    EXPECT_LE (ticks, 32);
    // Exactly zero, not merely close: the last step must stop at 0 and hide the label, so that no
    // faint trace stays on screen.
    EXPECT_EQ (main().startHereAlpha, 0.0f);
    EXPECT_FALSE (hint.isVisible());
}
