/*
 * Turns a tooltip key into its text through a fixed table and draws that text, partly bold, on a
 * see-through layer. showTooltip stores the key, refits the layer when the text is new and sets
 * full opacity; a hide starts a timer whose ticks lower the opacity that paint reads. Scale comes
 * first, then layout, since the fit measures text with fonts built for the scale. A value of -1 in
 * fontScale or cachedScale marks the fonts or the kept text as out of date.
 */
#include "widgets/TooltipManager.h"

#include "widgets/WidgetConventions.h"

#include <cmath>
#include <limits>

namespace
{
// Both pointers refer to string literals, which live as long as the program, so nothing here is
// owned or freed.
struct TipEntry
{
    const char* key;
    const char* text;
};

// Shared by "inputGain" and "threshold", so an edit here changes both tips.
const char* const inputGainText =
    "This controls the global input gain of the entire chain. Raise the level here to apply more limiting.";
const char* const outputGainText = "This controls the output level of the plugin.";
// Shared by "grLights" and "grMeter".
const char* const grLightsText = "These lights showcase the amount of gain reduction applied by the limiter module.";
const char* const ditherText = "**The dither module** is only needed for 16-bit audio exporting. It adds quiet noise "
                               "that masks quantization artifacts.";

// Looked up in this order; the first equal key wins.
const TipEntry tipTable[] = {
    { "inputGain", inputGainText },
    { "inputMeters", "**Input meters** show your signal before any gain has been applied." },
    { "loudnessTextBox", "**The loudness module** shows short-term, integrated, and true peak levels." },
    { "shortTerm", "**Short-term loudness** is displayed in LUFS. It is measured over a 3-second window." },
    { "integrated", "**Integrated loudness** is displayed in LUFS. It is measured over the full playback duration." },
    { "truePeak", "**True peak** values are displayed in dBFS." },
    { "driveMeter", "**Drive meter** shows the amount of added harmonic content applied by the limiting." },
    { "outputGain", outputGainText },
    { "outputMeters", "**Output meters** show your signal after processing and output gain." },
    { "limiter", "**The limiter module** lets you limit peaks for loudness and character." },
    { "bypass", "This toggle bypasses the plugin processing." },
    { "threshold", inputGainText },
    { "output", outputGainText },
    { "release", "Shorter limiter release times bring more harmonics to the signal, while longer release times are "
                 "gentler yet quieter." },
    { "grLights", grLightsText },
    { "modeSelection", "**The limiter modes** are arranged from the cleanest to the most aggressive ones from left to "
                       "right." },
    { "mode_0", "**Clean** prioritizes signal integrity over transient-energy and is very transparent even at higher "
                "levels." },
    { "mode_1", "**Open** is designed to bring the different elements of a song together by shaping the transients." },
    { "mode_2", "**Vivid** works very well on productions with loud and steady bass in them." },
    { "mode_3", "**Vibrant** is a very transient-friendly and transparent mode of limiting which allows for control, "
                "high energy and loudness." },
    { "mode_4", "**Hot** is an extremely transient-friendly mode of limiting, which pushes for a bright and exciting "
                "tone." },
    { "mode_5", "**Striking** allows limiting to reach a gorgeous edge of coloration and harmonic richness when "
                "pushed." },
    { "balance", "**Balance** is a smart dynamic EQ module that refines the mid and high frequencies of your mix "
                 "towards a desired spectrum." },
    { "softSat", "**Soft saturation** applies excitement to the sound without any clipping, as the peaks are being "
                 "handled by the limiter." },
    { "softSatType", "Choose from three custom saturation types, moving from cleanest on the left to boldest on the "
                     "right." },
    { "weight", "**Weight** lets you increase the amount of perceived bass and detail in the mids through dynamic "
                "parallel processing." },
    { "width", "**The width module** lets you control the amount of side content in the signal." },
    { "presetSelector", "The active preset is shown here. You can also scroll through presets or enter the preset "
                        "menu by clicking." },
    { "stereoLink", "**If stereo linking** is at 0%, left and right channels are limited separately. At 100% the "
                    "channels are limited together." },
    { "truePeakAware", "This engages true peak aware limiting that lowers intersample peaks musically. Oversampling "
                       "improves the accuracy." },
    { "limiterDevMode", "**Limiter Dev Mode** development option." },
    { "matchGain", "This matches the output level of the plugin to the input level of the plugin in real-time for "
                   "fair comparison." },
    { "dither", ditherText },
    { "ditherOption", ditherText },
    { "oversampling", "**Oversampling** uses more computing power and reduces aliasing, which improves the clarity of "
                      "the signal." },
    { "oneToOne", "**One to one** links the input gain control to the output gain control." },
    { "versionArea", "Here you can see the current version number and update status for Brisolt." },
    { "suggestAStart", "**Suggest A Start** is a smart assistant that gives you a well-judged starting point for the "
                       "processing." },
    { "uiScale", "You can scale the size of the plug-in window from here." },
    { "logo", "By pressing on the logo you can switch the color of the UI." },
    // The modifier is Ctrl on this platform.
    { "abSwitch", "You can use the **A | B Switch** to compare two different states of the plugin. Hold down **Ctrl** "
                  "while clicking to copy-paste settings from one state to the other." },
    // No widget reports this key, so the text never reaches a user.
    { "uiColorSwitch", "Changes the unit base color. Not yet implemented." },
    { "tooltips", "This toggle enables the tooltips of this plug-in." },
    { "settingsMenu", "**Settings** can be accessed from here." },
    { "presetMenuIcon", "**Presets **can be accessed from here." },
    { "dynamicGlimmet", "Visual feedback of current limiting amount." },
    { "glimmet", "**The glimmet** showcases the amount of gain reduction applied by limiting. You can engage/disengage "
                 "this animation from the settings." },
    { "grMeter", grLightsText },
    { "settingsShareUsageData", "**Share Usage Data** sends anonymous statistics about how the plug-in is used, which "
                                "helps us improve it. No audio is ever recorded or sent." },
    { "settingsMaxOversamplingOffline", "**Use Maximum Oversampling Offline** exports audio at the highest "
                                        "oversampling setting for the cleanest result, regardless of the main window "
                                        "setting. This doesn't change the setting in prior projects." },
    { "settingsSlowDownLights", "**Slow Down Lights** slows down the movement of the gain reduction lights to reduce "
                                "motion and flickering." },
    { "settingsStopGlimmetAnimation", "**Stop Glimmet Animation** stops the light animation of the glimmet to reduce "
                                      "motion and flickering." },
    { "settingsHideDriveLevel", "**Hide Drive Level** removes the drive level meter from the main window." },
};

// The answer for a key that the table lacks, so a mistyped key shows up on screen instead of
// giving an empty tip.
const juce::String placeholderText ("Tooltip placeholder");
// buildAttributedText steps over a marker by adding 2, so a marker of another length needs those
// steps changed too.
const juce::String boldMarker ("**");

// Maps 0..1 to 0..255. The two early returns keep values outside that range from wrapping in the
// 8-bit cast. The first fade step, about 0.848, gives 216.
juce::uint8 alphaFor (float opacity)
{
    if (opacity <= 0.0f)
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (opacity * 255.0f);
}
} // namespace

TooltipManager::TooltipManager()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

TooltipManager::~TooltipManager()
{
    // A fade may still be running; it ends here, while the members its callback uses still exist.
    stopTimer();
}

// The comparison is exact, including case, and walks the table from the top.
juce::String TooltipManager::getTipText (juce::String key)
{
    for (const auto& entry : tipTable)
        if (key == entry.key)
            return juce::String::fromUTF8 (entry.text);
    return placeholderText;
}

juce::StringArray TooltipManager::getTipKeys()
{
    juce::StringArray keys;
    // A repeated key is listed once, at its first place, which is also the entry getTipText would
    // find.
    for (const auto& entry : tipTable)
        keys.addIfNotAlreadyThere (entry.key);
    return keys;
}

// Only marks the caches stale. It neither measures nor repaints, so a text already on screen keeps
// its old area until setLayout runs.
void TooltipManager::setScale (float newScale)
{
    scale = newScale;
    fontScale = -1.0f;
    cachedScale = -1.0f;
}

void TooltipManager::setLayout (juce::Rectangle<int> layerBounds, juce::Rectangle<float> area)
{
    layoutBounds = layerBounds;
    layoutArea = area;
    fitCurrentText();
}

// Measures the wrapped text at the current font step and the layout's width. The fonts must be
// current before the text is built, because its runs take them from the members; the colour has no
// effect on the height.
float TooltipManager::heightOf (const juce::String& text)
{
    updateFonts();
    juce::TextLayout layout;
    layout.createLayout (buildAttributedText (text, juce::Colours::white), layoutArea.getWidth());
    return layout.getHeight();
}

// Starts again from the largest step each time, so a short text after a long one gets its full
// size back. If even the smallest step is too tall, that step stays and the layer reaches past its
// parent.
void TooltipManager::fitCurrentText()
{
    fontPointHeight = fontPointSteps[0];
    fontScale = -1.0f;
    cachedScale = -1.0f;
    auto height = layoutArea.getHeight();
    if (shown && layoutArea.getWidth() > 0.0f)
    {
        // Without a parent there is no limit, and the first step is taken.
        const auto* parent = getParentComponent();
        // The height left below the top of the text area. With a parent 400 high, the layer at y
        // 100 and the area at y 10 within it, the room is 290: a text 300 high at 11 points is
        // tried again at 10.5.
        const auto room = parent != nullptr ? (float) (parent->getHeight() - layoutBounds.getY()) - layoutArea.getY()
                                            : std::numeric_limits<float>::max();
        const auto text = getTipText (currentKey);
        for (const auto points : fontPointSteps)
        {
            fontPointHeight = points;
            // updateFonts compares only the scale, so a changed point height goes unnoticed unless
            // fontScale is reset.
            fontScale = -1.0f;
            height = juce::jmax (layoutArea.getHeight(), heightOf (text));
            if (height <= room)
                break;
        }
    }
    textArea = layoutArea.withHeight (height);
    // Rounded up so a fractional last row is not cut off: a layer at y 100 with its text ending at
    // 40.3 gets the bottom 141. Growth is counted from layoutBounds, not from the present bounds,
    // so an earlier long text leaves no extra height behind.
    const auto bottom = (int) std::ceil ((float) layoutBounds.getY() + textArea.getBottom());
    setBounds (layoutBounds.withBottom (juce::jmax (layoutBounds.getBottom(), bottom)));
}

// Repeating the key already shown does nothing. The same key during its fade returns to full
// opacity without a new fit.
void TooltipManager::showTooltip (juce::String key, int)
{
    if (key == currentKey && shown && ! fadingOut)
        return;

    // Must be worked out before currentKey and shown are overwritten below.
    const bool newText = key != currentKey || ! shown;
    currentKey = key;
    if (cachedKey != key)
        cachedScale = -1.0f;

    // Without this the timer would go on ticking after the fade is called off, with timerCallback
    // returning at once each time.
    stopTimer();
    fadingOut = false;
    shown = true;
    opacity = 1.0f;
    // Before the first layout there is nothing to fit into; setLayout does the fit later, as shown
    // is already set.
    if (newText && ! layoutBounds.isEmpty())
        fitCurrentText();
    // The argument false raises the layer without taking the keyboard focus.
    toFront (false);
    repaint();
}

// The key is not consulted: whichever tip is showing is hidden.
void TooltipManager::hideToolTip (juce::String)
{
    hide();
}

void TooltipManager::hideAllToolTips()
{
    hide();
}

// The first call starts the fade. Another call while it runs takes the else branch and removes the
// text at once.
void TooltipManager::hide()
{
    if (shown && opacity > 0.0f && ! fadingOut)
    {
        fadingOut = true;
        startTimer (fadeIntervalMs);
    }
    else
    {
        shown = false;
        opacity = 0.0f;
        fadingOut = false;
        stopTimer();
    }
    repaint();
}

void TooltipManager::timerCallback()
{
    if (! fadingOut)
        return;

    // From 1.0 the opacity runs through about 0.85, 0.70, 0.55, 0.39, 0.24 and 0.09; the seventh
    // step would go below zero and is held at 0, which ends the fade.
    opacity = juce::jmax (opacity - fadeStep, 0.0f);
    repaint();
    if (opacity <= 0.0f)
    {
        // currentKey keeps its value, but with shown cleared the next showTooltip for the same key
        // counts as new text and fits again.
        fadingOut = false;
        shown = false;
        stopTimer();
    }
}

// Keeps the fonts while the scale is unchanged. Code that alters fontPointHeight has to reset
// fontScale as well.
void TooltipManager::updateFonts()
{
    if (scale == fontScale && boldFont.getTypefacePtr() != nullptr)
        return;

    fontScale = scale;
    boldFont = Widgets::makeFont (EmbeddedFonts::Face::interTightSemiBold, fontPointHeight * scale);
    regularFont = Widgets::makeFont (EmbeddedFonts::Face::interTightLight, fontPointHeight * scale);
}

// Uses the fonts as they stand, so updateFonts has to run first. In "**Presets **can be", i is 0
// and j is 10: "Presets " is added in bold, and p moves to 12, where the regular text goes on.
juce::AttributedString TooltipManager::buildAttributedText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString result;
    result.setJustification (juce::Justification::centredTop);
    result.setWordWrap (juce::AttributedString::WordWrap::byWord);
    result.setLineSpacing (0.0f);

    const int length = text.length();
    int p = 0;
    while (p < length)
    {
        const int i = text.indexOf (p, boldMarker);
        if (i < 0)
        {
            result.append (text.substring (p), regularFont, colour);
            break;
        }
        // Skips an empty run when a marker stands right at the current position, as in texts that
        // open in bold.
        if (i > p)
            result.append (text.substring (p, i), regularFont, colour);

        const int j = text.indexOf (i + 2, boldMarker);
        if (j < 0)
        {
            result.append (text.substring (i + 2), regularFont, colour);
            break;
        }
        result.append (text.substring (i + 2, j), boldFont, colour);
        p = j + 2;
    }
    return result;
}

void TooltipManager::paint (juce::Graphics& g)
{
    if (opacity <= 0.0f || textArea.getWidth() <= 0.0f || textArea.getHeight() <= 0.0f)
        return;

    // Needed before any text is built, since setScale leaves the fonts stale on purpose.
    updateFonts();

    const bool opaque = opacity >= 1.0f;
    // Only full-opacity text is kept, because the colour with its alpha is part of each run. A new
    // font step also resets cachedScale, so text with the former fonts is not reused.
    if (opaque && cachedKey == currentKey && cachedScale == scale && cachedText.getText().isNotEmpty())
    {
        cachedText.draw (g, textArea);
        return;
    }

    const auto text = getTipText (currentKey);
    // Each fade frame builds its text anew with the alpha of that moment.
    buildAttributedText (text, juce::Colours::white.withAlpha (alphaFor (opacity))).draw (g, textArea);

    if (opaque)
    {
        cachedText = buildAttributedText (text, juce::Colours::white);
        cachedKey = currentKey;
        cachedScale = scale;
    }
}
