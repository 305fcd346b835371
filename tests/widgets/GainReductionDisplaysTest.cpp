/*
 * Checks two displays of gain reduction: a meter with two rows of lights, and an emblem that shows
 * one frame of a strip. The paint tests set the decibel field, theme flag or scale directly,
 * render the component to an image and sample its pixels, so no audio has to run. The opacity and
 * frame tests call static functions instead, which pins down the curves apart from drawing. Later
 * tests cover what both displays share: presses relayed to another component, hover reports and a
 * theme flag read from the processor's state. The processor is built first throughout, since the
 * displays are constructed from it.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"
#include "widgets/GainReductionGlimmetOstrel.h"
#include "widgets/GainReductionMeterOstrel.h"
#include "widgets/ModeSelectionComponent.h"
#include "widgets/UnitBaseAltFlag.h"

namespace
{
using Meter = GainReductionMeterOstrel;
using Emblem = GainReductionGlimmetOstrel;

const juce::Colour defaultGlow { 0xff1e63ef };
const juce::Colour alternateGlow { 0xff0e79ef };

// Halos of neighbouring lights blend over a dot in premultiplied steps, which move a channel a little.
bool isGlow (juce::Colour pixel, juce::Colour glow, bool opaque = true)
{
    // Eight steps per channel absorb the blending error. Pass opaque = false for a partly lit dot,
    // whose colour must match although its alpha is below 255.
    const auto close = [] (int a, int b) { return std::abs (a - b) <= 8; };
    return close (pixel.getRed(), glow.getRed()) && close (pixel.getGreen(), glow.getGreen())
           && close (pixel.getBlue(), glow.getBlue()) && (! opaque || pixel.getAlpha() == 255);
}

struct MeterFixture
{
    VorlaneAudioProcessor processor;
    Meter meter { processor };

    // The unlit strips emptied, so only the glow shows.
    explicit MeterFixture (float scale = 1.0f)
    {
        meter.topRowUnlitStrip = {};
        meter.bottomRowUnlitStrip = {};
        meter.setScale (scale);
        meter.setSize (Widgets::R (330.0f, scale), Widgets::R (100.0f, scale));
    }

    juce::Colour centreOf (const juce::Image& image, int row, int light) const
    {
        const auto centre = meter.lightBounds (row, light).getCentre();
        return UiSnapshot::colourAt (image, centre.x, centre.y);
    }
};
} // namespace

TEST (GainReductionMeterGlow, OpacitiesOfAReachedFraction)
{
    EXPECT_FLOAT_EQ (Meter::haloOpacity (1.0f, false), 1.0f);
    EXPECT_FLOAT_EQ (Meter::haloOpacity (0.5f, false), 0.2125f);
    // The alternate theme cuts the halo to a quarter: 0.2125 x 0.25 = 0.053125.
    EXPECT_FLOAT_EQ (Meter::haloOpacity (0.5f, true), 0.2125f * 0.25f);
    EXPECT_FLOAT_EQ (Meter::haloOpacity (1.0f, true), 0.25f);
    // The dot fades far more slowly than the halo: half reached gives about 0.61 against 0.2125,
    // so a partly reached light shows mainly its dot.
    EXPECT_NEAR (Meter::dotOpacity (0.5f), 0.61f, 0.005f);
    EXPECT_FLOAT_EQ (Meter::dotOpacity (1.0f), 1.0f);
    EXPECT_NEAR (Meter::dotOpacity (0.004f), 0.06f, 0.005f);
    EXPECT_LT (Meter::haloOpacity (0.004f, false), 0.01f) << "below the halo's threshold";
}

TEST (GainReductionMeterGlow, ImageSideCentresTheGlowOnTheLight)
{
    struct Row
    {
        float scale;
        bool alternate;
        int side;
    };
    // The side minus the rounded light size must be even, so that equal margins fit on both sides.
    // At scale 1.4 a light of 12 becomes 16.8, rounded to 17, and 91 - 17 = 74 leaves 37 on each
    // side.
    for (const auto& row : { Row { 1.4f, false, 91 }, Row { 1.0f, false, 66 }, Row { 1.0f, true, 68 },
                             Row { 0.6f, false, 41 }, Row { 2.0f, false, 130 } })
    {
        MeterFixture fixture (1.0f);
        fixture.meter.unitBaseAlt = row.alternate;
        fixture.meter.setScale (row.scale);
        fixture.meter.regenerateCachedImages();
        EXPECT_EQ (fixture.meter.haloImage.getWidth(), row.side) << row.scale << (row.alternate ? " alternate" : "");
        EXPECT_EQ (fixture.meter.dotImage.getHeight(), row.side);
        EXPECT_EQ ((row.side - Widgets::R (12.0f, row.scale)) % 2, 0);
        EXPECT_EQ (fixture.meter.cachedScale, row.scale);
    }
}

TEST (GainReductionMeterPaint, FiveAndAHalfDbLightFiveFullyAndTheSixthInPart)
{
    MeterFixture fixture;
    // One light stands for 1 dB, so 5.5 fills lights 0 to 4 and reaches half of light 5.
    fixture.meter.gainReductionDb[0] = 5.5f;
    const auto image = UiSnapshot::of (fixture.meter);

    for (int light = 0; light < 5; ++light)
        EXPECT_TRUE (isGlow (fixture.centreOf (image, 0, light), defaultGlow)) << "light " << light;
    const auto partial = fixture.centreOf (image, 0, 5);
    EXPECT_TRUE (isGlow (partial, defaultGlow, false));
    // The dot covers 0.61, and the halo of about 0.07 adds to the remaining 0.39: 0.61 + 0.0273 is
    // about 0.637.
    EXPECT_NEAR (partial.getFloatAlpha(), 0.61f + 0.07f * 0.39f, 0.04f) << "dot over the faint halo";
    EXPECT_LT (fixture.centreOf (image, 0, 7).getAlpha(), 25) << "only the edge of a halo";
    EXPECT_LT (fixture.centreOf (image, 1, 12).getAlpha(), 1) << "the bottom row is unlit";
}

TEST (GainReductionMeterPaint, AFaintValueShowsADotWithoutAHalo)
{
    MeterFixture fixture;
    // With 1 dB per light this reaches 0.004 of the first light: the dot still gets about 0.06,
    // while the halo falls below its threshold and is skipped.
    fixture.meter.gainReductionDb[1] = 0.004f;
    const auto image = UiSnapshot::of (fixture.meter);
    EXPECT_NEAR (fixture.centreOf (image, 1, 0).getFloatAlpha(), 0.06f, 0.02f);
    const auto light = fixture.meter.lightBounds (1, 0);
    const auto ink = UiSnapshot::alphaBounds (image);
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_TRUE (light.expanded (1).contains (ink)) << ink.toString() << ": nothing outside the dot";
}

TEST (GainReductionMeterPaint, EighteenDbLightsTheWholeRowAndZeroOnlyTheUnlitLights)
{
    MeterFixture fixture;
    // More than the 18 dB the row can show, so the value is limited to a full row.
    fixture.meter.gainReductionDb[0] = 25.0f;
    const auto glowing = UiSnapshot::of (fixture.meter);
    for (int light = 0; light < Meter::numLights; ++light)
        EXPECT_TRUE (isGlow (fixture.centreOf (glowing, 0, light), defaultGlow)) << "light " << light;

    // The unlit strips: frame i of each row, a solid colour per row.
    fixture.meter.topRowUnlitStrip = UiSnapshot::solidImage (48, 864, juce::Colours::red);
    fixture.meter.bottomRowUnlitStrip = UiSnapshot::solidImage (48, 864, juce::Colours::green);
    fixture.meter.gainReductionDb[0] = 0.0f;
    const auto unlit = UiSnapshot::of (fixture.meter);
    for (int light = 0; light < Meter::numLights; ++light)
    {
        EXPECT_EQ (fixture.centreOf (unlit, 0, light), juce::Colours::red);
        EXPECT_EQ (fixture.centreOf (unlit, 1, light), juce::Colours::green);
    }
    // At 0 dB nothing may spill past the lights: the ink runs exactly from the first light of the
    // top row to the last of the bottom row.
    EXPECT_EQ (UiSnapshot::alphaBounds (unlit),
               fixture.meter.lightBounds (0, 0).getUnion (fixture.meter.lightBounds (1, Meter::numLights - 1)));

    // One missing strip: no unlit lights, the glow still shows.
    fixture.meter.bottomRowUnlitStrip = {};
    fixture.meter.gainReductionDb[1] = 2.0f;
    const auto oneStrip = UiSnapshot::of (fixture.meter);
    // The top strip is still loaded, yet its lights vanish too: the unlit lights need both strips.
    // Light 10 lies far from the glow of bottom lights 0 and 1.
    EXPECT_EQ (fixture.centreOf (oneStrip, 0, 10).getAlpha(), 0);
    EXPECT_TRUE (isGlow (fixture.centreOf (oneStrip, 1, 1), defaultGlow));
}

TEST (GainReductionMeterPaint, TheAlternateThemeGlowsLargerFainterAndInItsColour)
{
    MeterFixture fixture (2.0f);
    fixture.meter.gainReductionDb[0] = 18.0f;
    // Counts the pixels of a colour in whichever dot image the meter holds at the moment of the
    // call, so the default theme has to be measured before the paint below replaces the image.
    const auto dotArea = [&] (juce::Colour colour)
    { return (float) UiSnapshot::inkOf (fixture.meter.dotImage, fixture.meter.dotImage.getBounds(), colour, 8, 128); };
    const auto defaultDot = dotArea (defaultGlow);
    fixture.meter.unitBaseAlt = true;
    const auto image = UiSnapshot::of (fixture.meter);
    EXPECT_TRUE (fixture.meter.cachedUnitBaseAlt) << "the paint remade the images";
    EXPECT_TRUE (isGlow (fixture.centreOf (image, 0, 3), alternateGlow));
    // Area grows with the square of the diameter, so the root of the area ratio gives the diameter
    // ratio, about 1.03.
    EXPECT_NEAR (std::sqrt (dotArea (alternateGlow) / defaultDot), 1.03f, 0.01f) << "the dot's diameter";

    // Between the rows, only halos: a quarter of the default theme's strength.
    const auto between = fixture.meter.lightBounds (0, 8).getCentre().translated (0, 20);
    const auto alternateAlpha = UiSnapshot::colourAt (image, between.x, between.y).getFloatAlpha();
    fixture.meter.unitBaseAlt = false;
    const auto defaultAlpha = UiSnapshot::colourAt (UiSnapshot::of (fixture.meter), between.x, between.y).getFloatAlpha();
    EXPECT_GT (defaultAlpha, 0.1f);
    EXPECT_NEAR (alternateAlpha / defaultAlpha, 0.25f, 0.1f);
}

namespace
{
struct FrameCase
{
    float db;
    bool stopped;
    int frame;
};
} // namespace

TEST (GainReductionGlimmetFrames, FollowTheCompressedCurve)
{
    // Levels from 0 to 1 cover frames 0 to 100, and the curve rises steeply at first: 1 dB already
    // gives frame 71, and 18 dB gives the last. Negative values count as 0, values above 18 as 18,
    // and a stopped animation holds frame 70 at 0 and at 18 dB alike.
    for (const auto& row : { FrameCase { 0.0f, false, 0 }, FrameCase { 1.0f, false, 71 },
                             FrameCase { 18.0f, false, 100 }, FrameCase { 40.0f, false, 100 },
                             FrameCase { -3.0f, false, 0 }, FrameCase { 0.0f, true, 70 },
                             FrameCase { 18.0f, true, 70 } })
        EXPECT_EQ (Emblem::frameIndexFor (Emblem::levelFor (row.db, row.stopped), Emblem::maxFrames), row.frame)
            << row.db << " dB" << (row.stopped ? ", stopped" : "");
    EXPECT_NEAR (Emblem::levelFor (3.0f, false), 0.81f, 0.005f);
    EXPECT_NEAR (Emblem::levelFor (0.1f, false), 0.54f, 0.005f);
}

namespace
{
// Since 53 is odd, frame x 53 modulo 256 repeats only after 256 frames, so each of the 101 frames
// has its own red. Frame 71 gives 3763 mod 256 = 179, frame 70 gives 126.
juce::Colour frameColour (int frame)
{
    // Neighbouring frames differ by at least 53 in red.
    return juce::Colour ((juce::uint8) ((frame * 53) % 256), (juce::uint8) ((frame * 101) % 256), (juce::uint8) 40);
}

// 101 solid frames of 6 x 3 pixels stacked vertically.
juce::Image solidFrameStrip (int frames = Emblem::maxFrames)
{
    juce::Image strip (juce::Image::ARGB, 6, 3 * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, 3 * i, 6, 3);
    }
    return strip;
}

struct EmblemFixture
{
    VorlaneAudioProcessor processor;
    Emblem emblem { processor };

    EmblemFixture()
    {
        // Assigned after the emblem exists; this works because the emblem looks up the processor's
        // strips when it paints, which also lets a test swap a strip later.
        processor.glimmetFrames = solidFrameStrip();
        processor.glimmetFramesAlt = {};
        // Frames of 6 x 3 are stretched to 60 x 55, 10 times across and about 18 times down, so
        // sampling past a frame's edge would mix in its neighbour's colour.
        emblem.setSize (60, 55);
    }
};

void expectWholeFrame (const juce::Image& image, juce::Colour colour, const char* what)
{
    // The resampler leaves the last column a shade short of opaque; a neighbouring frame would be far off.
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), colour, 3, 250), image.getWidth() * image.getHeight())
        << what << ": no seam of a neighbouring frame";
}
} // namespace

TEST (GainReductionGlimmetPaint, StretchesOneWholeFrameOfItsThemesStrip)
{
    EmblemFixture fixture;
    fixture.emblem.gainReductionDb = 1.0f;
    expectWholeFrame (UiSnapshot::of (fixture.emblem), frameColour (71), "1 dB");

    fixture.emblem.animationStopped = true;
    expectWholeFrame (UiSnapshot::of (fixture.emblem), frameColour (70), "stopped");

    fixture.emblem.animationStopped = false;
    fixture.emblem.gainReductionDb = 30.0f;
    expectWholeFrame (UiSnapshot::of (fixture.emblem), frameColour (100), "30 dB");

    // The index scales with the number of frames: a full level on 11 frames gives the last one,
    // index 10.
    fixture.processor.glimmetFramesAlt = solidFrameStrip (11);
    fixture.emblem.unitBaseAlt = true;
    expectWholeFrame (UiSnapshot::of (fixture.emblem), frameColour (10), "the alternate strip of 11 frames");
}

TEST (GainReductionGlimmetPaint, WithoutItsThemesStripDrawsTheFallbackAndWithoutThatNothing)
{
    EmblemFixture fixture;
    fixture.emblem.unitBaseAlt = true; // the default strip is not borrowed
    ASSERT_NE (fixture.processor.glimmetFallbackDrawing, nullptr);
    const auto fallback = UiSnapshot::of (fixture.emblem);
    EXPECT_FALSE (UiSnapshot::isEmpty (fallback));
    EXPECT_EQ (UiSnapshot::inkOf (fallback, fallback.getBounds(), frameColour (0), 0, 255), 0);
    const auto ink = UiSnapshot::alphaBounds (fallback);
    EXPECT_GT (ink.getWidth(), 30) << "stretched to the bounds";
    EXPECT_GT (ink.getHeight(), 27);

    fixture.processor.glimmetFallbackDrawing.reset();
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::of (fixture.emblem)));
}

namespace
{
struct PressRecorder : juce::Component
{
    std::vector<juce::Point<float>> presses, releases;
    void mouseDown (const juce::MouseEvent& event) override { presses.push_back (event.position); }
    void mouseUp (const juce::MouseEvent& event) override { releases.push_back (event.position); }
};

// A display at (100, 50) and a target at (10, 20) in one parent; the limit 30 px from the top.
template <typename Display>
void expectRelayAboveTheLimitOnly()
{
    VorlaneAudioProcessor processor;
    juce::Component parent;
    Display display (processor);
    auto target = std::make_unique<PressRecorder>();
    parent.setSize (400, 300);
    parent.addAndMakeVisible (display);
    parent.addAndMakeVisible (*target);
    display.setBounds (100, 50, 200, 100);
    target->setBounds (10, 20, 300, 200);
    display.relayTarget = target.get();

    EXPECT_TRUE (display.hitTest (5, 60)) << "no limit yet";
    display.hitLimitY = 30.0f;
    EXPECT_TRUE (display.hitTest (5, 29));
    EXPECT_FALSE (display.hitTest (5, 30)) << "at the limit";
    EXPECT_FALSE (display.hitTest (5, 80)) << "below it";

    // The handlers are called directly. Both components share a parent, so the offset is (100 -
    // 10, 50 - 20) = (90, 30), which takes (7, 12) to (97, 42).
    display.mouseDown (MouseEventBuilder (display).at (7, 12).build());
    display.mouseUp (MouseEventBuilder (display).at (8, 12).build());
    ASSERT_EQ (target->presses.size(), 1u);
    EXPECT_EQ (target->presses.front(), juce::Point<float> (97, 42)) << "in the target's coordinates";
    ASSERT_EQ (target->releases.size(), 1u);
    EXPECT_EQ (target->releases.front(), juce::Point<float> (98, 42));

    // The target goes first: a later press reaches nothing.
    target.reset();
    // The display must notice that its target has been deleted. There is no expectation to check;
    // the calls just have to return without touching it.
    display.mouseDown (MouseEventBuilder (display).at (7, 12).build());
    display.mouseUp (MouseEventBuilder (display).at (7, 12).build());
}
} // namespace

TEST (GainReductionDisplaysMouse, PressesAboveTheLimitReachTheTargetWhileItLives)
{
    expectRelayAboveTheLimitOnly<Meter>();
    expectRelayAboveTheLimitOnly<Emblem>();
}

TEST (GainReductionDisplaysMouse, TheModeChooserIgnoresARelayedPress)
{
    VorlaneAudioProcessor processor;
    juce::Component parent;
    Meter meter (processor);
    ModeSelectionComponent chooser (processor.apvts);
    int modeChanges = 0;
    chooser.onModeChanged = [&] { ++modeChanges; };
    parent.addAndMakeVisible (meter);
    parent.addAndMakeVisible (chooser);
    meter.setBounds (200, 150, 330, 100);
    chooser.setBounds (0, 254, 810, 68);
    chooser.setVerticalOffset (254);
    meter.relayTarget = &chooser;
    const auto before = processor.apvts.getRawParameterValue ("modeChoice")->load();

    // The point (20, 40) is (220, 190) in the parent and (220, -64) in the chooser, above its top
    // edge, so it must not select a mode.
    meter.mouseDown (MouseEventBuilder (meter).at (20, 40).build());
    meter.mouseUp (MouseEventBuilder (meter).at (20, 40).build());
    // Gives a change that arrives through the message loop time to show up before the checks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (modeChanges, 0);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("modeChoice")->load(), before);
}

TEST (GainReductionDisplaysHover, ReportTheirKeysAndTheEmblemNoneWithAnEmptyKey)
{
    VorlaneAudioProcessor processor;
    juce::StringArray reports;
    const HoverCallback record = [&] (bool entered, const juce::String& key, int code)
    { reports.add (juce::String (entered ? "enter " : "exit ") + key + " " + juce::String (code)); };

    Meter meter (processor);
    meter.onHover = record;
    meter.mouseEnter (MouseEventBuilder (meter).build());
    meter.mouseExit (MouseEventBuilder (meter).build());

    Emblem emblem (processor);
    emblem.onHover = record;
    // The emblem starts with an empty key, so this enter must add nothing to the reports.
    emblem.mouseEnter (MouseEventBuilder (emblem).build());
    emblem.tooltipKey = "glimmet";
    emblem.mouseEnter (MouseEventBuilder (emblem).build());
    emblem.mouseExit (MouseEventBuilder (emblem).build());

    EXPECT_EQ (reports.joinIntoString (", "), "enter grMeter 1, exit grMeter 2, enter glimmet 1, exit glimmet 2");
}

namespace
{
struct ThemeFlagCase
{
    const char* what;
    std::optional<juce::var> property;
    bool alternate;
};

void PrintTo (const ThemeFlagCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class UnitBaseAltFlag : public ::testing::TestWithParam<ThemeFlagCase> {};

TEST_P (UnitBaseAltFlag, ReadsTheStatePropertyAlone)
{
    const auto& row = GetParam();
    VorlaneAudioProcessor processor;
    static const juce::Identifier property ("unitBaseAltActive");
    // Removed first, so that the absent case holds whatever the processor put into its state.
    processor.apvts.state.removeProperty (property, nullptr);
    if (row.property)
        processor.apvts.state.setProperty (property, *row.property, nullptr);
    EXPECT_EQ (isUnitBaseAltActive (processor.apvts), row.alternate);
    // The displays are built after the property is set, because they pick the flag up on
    // construction.
    EXPECT_EQ (Meter (processor).unitBaseAlt, row.alternate);
    EXPECT_EQ (Emblem (processor).unitBaseAlt, row.alternate);
}

// The type of the stored value matters. The integer 2 turns the theme on just as true does, but
// the double 1.0 leaves it off. Among the texts, TRUE in capitals and 7x with its leading number
// are on, while 0 and yes are off. An absent property means off.
INSTANTIATE_TEST_SUITE_P (
    Displays, UnitBaseAltFlag,
    ::testing::Values (ThemeFlagCase { "true", juce::var (true), true }, ThemeFlagCase { "false", juce::var (false), false },
                       ThemeFlagCase { "2", juce::var (2), true }, ThemeFlagCase { "0 as int", juce::var (0), false },
                       ThemeFlagCase { "TRUE", juce::var ("TRUE"), true }, ThemeFlagCase { "7x", juce::var ("7x"), true },
                       ThemeFlagCase { "0 as text", juce::var ("0"), false },
                       ThemeFlagCase { "yes", juce::var ("yes"), false },
                       ThemeFlagCase { "the double 1.0", juce::var (1.0), false },
                       ThemeFlagCase { "absent", std::nullopt, false }));
