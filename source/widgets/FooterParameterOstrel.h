#pragma once

#include <optional>

#include "widgets/DoubleClickRule.h"
#include "widgets/FooterCustomLabel.h"
#include "widgets/WidgetConventions.h"

// A one-line value field of the footer: an optional caption, the number and a unit suffix. A
// vertical drag, the wheel or a typed value after a double-click change the hidden slider, which
// the owner attaches to a parameter; each change is one gesture. A plain click is acted on 230 ms
// after its release unless it turns out to be the first of a double-click.
class FooterParameterOstrel : public juce::Component,
                              public juce::Timer,
                              private juce::Label::Listener,
                              public juce::SettableTooltipClient,
                              private juce::Slider::Listener
{
public:
    FooterParameterOstrel();
    ~FooterParameterOstrel() override;

    void setScale (float newScale);

    // Ends an open drag (its gesture with it) and closes an open entry without applying it.
    // The destructor calls it; an owner that destroys the slider's attachment first calls it
    // before that.
    void endInteraction();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The colour the value and caption take for the slider's value.
    juce::Colour textColour() const;
    juce::String valueText() const;

    HoverCallback onHover;
    juce::String tooltipKey { "not assigned yet" };
    juce::Slider slider;
    FooterCustomLabel valueLabel;
    juce::Label nameLabel;
    bool clickToggle = false;
    bool isHovered = false;
    bool showDecibels = false;
    bool ownerDrawsValue = false;
    bool useCustomColours = false;
    juce::Colour zeroColour { 0xff8e8e8e };
    juce::Colour activeColour { 0xffffffff };
    float dragFactor = 0.125f;
    int dragSpan = 0;
    int decimals = 0;
    juce::String nameText;
    juce::String unitSuffix;
    int doubleClickTimeoutMs = DoubleClickRule::timeoutMs;
    bool isEditing = false;
    float nameWidth = 0.0f;
    float scale = 1.0f;
    double dragStartValue = 0.0;
    int dragStartY = 0;
    juce::Font nameFont;

private:
    // Polls after an entry closed until the label's editor is gone.
    struct EditorWatch : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void sliderValueChanged (juce::Slider* changed) override;

    void buildFonts();
    void writeValueText();
    // The unit the field shows after its number, which a typed value may carry.
    juce::String shownUnit() const;
    void openEntry (bool onTheNumber);
    void repaintParentNowAndLater();
    void endPress();

    DoubleClickRule doubleClicks;
    bool pressCompletesDoubleClick = false;
    bool pressOnTheNumber = false;
    bool closingUnapplied = false;
    std::optional<juce::MouseEvent> openPress;
    EditorWatch editorWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterParameterOstrel)
};
