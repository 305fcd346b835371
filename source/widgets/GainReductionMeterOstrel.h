#pragma once

#include "widgets/ShownState.h"
#include "widgets/WidgetConventions.h"

class VorlaneAudioProcessor;

// Two rows of 18 lights, one per dB of gain reduction and one row per channel. A reached light glows
// fully, the light the value ends in by the fraction reached. The glow is two small images made per
// scale and theme, so a paint is only image copies.
class GainReductionMeterOstrel : public juce::Component
{
public:
    static constexpr int numLights = 18;
    static constexpr int unlitFrameSide = 48;

    explicit GainReductionMeterOstrel (VorlaneAudioProcessor& processorToShow);
    ~GainReductionMeterOstrel() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void regenerateCachedImages();
    void setScale (float newScale);
    // Repaints the glow of each light whose look changed since it was last asked to show it.
    void repaintChangedLights();

    // Light i of row 0 (top) or 1 (bottom), in pixels.
    juce::Rectangle<int> lightBounds (int row, int light) const;

    // The glow of a light reached by the fraction b (0 to 1).
    static float haloOpacity (float reached, bool alternateTheme);
    static float dotOpacity (float reached);
    // Side of the square glow images, even against the light's side so the glow centres on it.
    static int glowImageSide (float scale, bool alternateTheme);
    static juce::Colour glowColour (bool alternateTheme);

    HoverCallback onHover;
    // The limiter-mode chooser beside the meter; it may go first.
    juce::Component::SafePointer<juce::Component> relayTarget;
    VorlaneAudioProcessor& processor;
    float scale = 1.0f;
    float cachedScale = 0.0f;
    bool cachedUnitBaseAlt = false;
    bool unitBaseAlt = false;
    juce::Image topRowUnlitStrip, bottomRowUnlitStrip;
    juce::Image haloImage, dotImage;
    // The unlit lights drawn once per size and scale, so a paint copies them instead of scaling.
    juce::Image unlitLights;
    float gainReductionDb[2] { 0.0f, 0.0f };
    float hitLimitY = -1.0f;

private:
    // Halo and dot opacities of a light in eight bits, as drawing applies them.
    using LightLook = std::pair<juce::uint8, juce::uint8>;
    LightLook lightLook (int row, int light) const;
    juce::Rectangle<int> glowBounds (int row, int light) const;
    void drawUnlitLights (juce::Graphics& g) const;
    void drawGlow (juce::Graphics& g, int row, float valueDb) const;

    std::array<ShownState<LightLook>, 2 * numLights> shownLooks;
    juce::Image unlitLightsTopSource, unlitLightsBottomSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeterOstrel)
};
