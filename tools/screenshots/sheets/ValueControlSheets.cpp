// The value controls: the tone knobs, the gain faders and the stereo-link footer field.
#include "ScreenshotSheets.h"

#include <cmath>

#include "processor/PluginProcessor.h"
#include "processor/SharedGuiImages.h"
#include "widgets/FooterParameterOstrel.h"
#include "widgets/KnobOstrel.h"
#include "widgets/MovingParameterOstrel.h"

namespace
{
using Widgets::R;

// The index goes straight into the shared image set without a range check, so callers must pass a
// slot that exists. The reference points into that set; nothing is copied here.
const juce::Image& slot (int index)
{
    return ScreenshotSheets::images().images[index];
}

// The faders' handles take a processor they never use.
VorlaneAudioProcessor& processorForHandles()
{
    // Built on the first call and shared by all faders in the sheet until the program ends.
    static VorlaneAudioProcessor processor;
    return processor;
}

// The balance knob as the main window lays it out.
SheetGrid::Maker knob (bool alternate, double value, bool bypassed)
{
    return [=] (float scale)
    {
        const auto& theme = ScreenshotSheets::images().getThemeImages (alternate);
        auto knob = std::make_unique<KnobOstrel> (theme.knobSpriteSheet, theme.knobLightsSheet);
        knob->setLabelImages (slot (42), slot (43));
        knob->setLightsDisengagedImage (slot (50));
        knob->setLabelOffset (56, 300);
        knob->setCaption ("Balance");
        // The range has to come before the value, because a JUCE slider clamps a new value to its
        // current range.
        knob->slider.setRange (0.0, 10.0, 0.0);
        knob->slider.setValue (value, juce::sendNotificationSync);
        // Runs one tick by hand after the value is set, so the picture does not depend on the
        // message loop getting round to the timer.
        knob->timerCallback();
        knob->setLightsDisengaged (bypassed);
        knob->setScale (scale);
        knob->setSize ((int) std::ceil (112.25f * scale), (int) std::ceil (88.0f * scale) + R (30.0f, scale));
        return std::unique_ptr<juce::Component> (std::move (knob));
    };
}

// A fader with its handle's picture drawn behind it where the main window draws it.
class FaderWithPicture : public juce::Component
{
public:
    // In the initialisers scale means the parameter, which hides the member, so pictureX can use
    // it although the member is set last. In design units the input picture starts at 27 - 29 = -2
    // from the fader's left edge, and the output picture at 772.5 - (830 - 29 - 98) = 69.5.
    FaderWithPicture (bool input, double value, float scale)
        : fader (processorForHandles(), input ? "Input" : "Output", input ? 0 : -18, input ? 18 : 0, input ? 0 : -18,
                 input ? 18 : 0, input),
          picture (slot (input ? 39 : 40)),
          pictureX (input ? R (27.0f, scale) - R (29.0f, scale) : R (772.5f, scale) - (R (830.0f, scale) - R (29.0f, scale) - R (98.0f, scale))),
          scale (scale)
    {
        fader.setScale (scale);
        const auto height = R (418.75f, scale) + R (3.5f, scale);
        fader.setBounds (margin, margin, R (98.0f, scale), height);
        // Sent synchronously, so the slider's listeners have run before the constructor goes on;
        // paint() later reads the handle's position.
        fader.handle.slider.setValue (value, juce::sendNotificationSync);
        addAndMakeVisible (fader);
        setSize (fader.getWidth() + 2 * margin, height + 2 * margin);
    }

    // A parent paints before its children, so the picture ends up behind the fader. Its y is built
    // from the handle's current position and therefore follows the value, while x stays fixed. The
    // image is drawn at a quarter of its pixel size times the scale: 400 pixels cover 100 at scale
    // 1.
    void paint (juce::Graphics& g) override
    {
        const auto y = fader.getY() + fader.handle.getY() + R (26.75f, scale);
        Widgets::drawImageInto (g, picture,
                                juce::Rectangle<int> (margin + pictureX, y, R ((float) picture.getWidth() * 0.25f, scale),
                                                      R ((float) picture.getHeight() * 0.25f, scale)));
    }

private:
    // In plain pixels, not scaled. It leaves room on the left for the input picture, which starts
    // outside the fader.
    static constexpr int margin = 12;
    MovingParameterOstrel fader;
    juce::Image picture;
    int pictureX;
    float scale;
};

SheetGrid::Maker fader (bool input, double value)
{
    return [=] (float scale) { return std::unique_ptr<juce::Component> (std::make_unique<FaderWithPicture> (input, value, scale)); };
}

SheetGrid::Maker stereoLink (double value)
{
    return [=] (float scale)
    {
        auto field = std::make_unique<FooterParameterOstrel>();
        field->nameText = "STEREO LINK ";
        field->unitSuffix = "%";
        field->useCustomColours = true;
        field->zeroColour = field->activeColour = juce::Colours::white;
        field->decimals = 0;
        field->slider.setRange (0.0, 100.0, 0.0);
        // Set after the range, as JUCE's default slider range of 0 to 10 would clamp 37 to 10.
        field->slider.setValue (value, juce::sendNotificationSync);
        field->setScale (scale);
        field->dragSpan = R (13.5f, scale);
        field->setBounds (0, 0, R (130.0f, scale), R (16.0f, scale));
        field->resized();
        return std::unique_ptr<juce::Component> (std::move (field));
    };
}
} // namespace

SCREENSHOT_SHEET (knobs)
{
    SheetGrid grid ("Rotary knob (balance)");
    // Gives 2 x 3 x 2 = 12 rows. The bypass loop is innermost, so the engaged and bypassed
    // pictures of one value stand next to each other.
    for (const bool alternate : { false, true })
        for (const double value : { 0.0, 5.0, 10.0 })
            for (const bool bypassed : { false, true })
                grid.addRow (juce::String (alternate ? "alternate" : "default") + " theme, " + juce::String (value, 0)
                                 + (bypassed ? ", bypassed" : ", engaged"),
                             knob (alternate, value, bypassed));
    return grid.render();
}

SCREENSHOT_SHEET (gain_faders)
{
    SheetGrid grid ("Gain faders");
    // Zero is the lower end of the input fader's 0 to 18 range but the upper end of the output's
    // -18 to 0, so the two 0 dB rows show opposite ends of travel.
    grid.addRow ("Input at 0 dB", fader (true, 0.0));
    grid.addRow ("Input at +6.5 dB", fader (true, 6.5));
    grid.addRow ("Output at 0 dB", fader (false, 0.0));
    grid.addRow ("Output at -12.5 dB", fader (false, -12.5));
    return grid.render();
}

SCREENSHOT_SHEET (footer_fields)
{
    SheetGrid grid ("Footer value fields");
    grid.addRow ("STEREO LINK 37%", stereoLink (37.0));
    grid.addRow ("STEREO LINK 0%", stereoLink (0.0));
    return grid.render();
}
