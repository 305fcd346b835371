#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "widgets/PaddedImageButton.h"
#include "widgets/ToggleButton.h"

class VorlaneAudioProcessor;

// The "Suggest A Start" panel: three questions answered like radio buttons, the connect button
// that starts the assistant's run, its status line and a close icon, on a veil that hides and
// blocks everything beneath. The owner keeps it hidden until the user asks for it.
class AssistantComponent : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    // Text only, lighter under the pointer and darker while pressed; a click never toggles it.
    class CustomConnectButton : public Widgets::ToggleButton
    {
    public:
        CustomConnectButton();

        // Installs Inter Tight Light at 20 x scale when the scale changes.
        void setScale (float newScale);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        static constexpr juce::uint32 normalColour = 0xffffffff;
        static constexpr juce::uint32 highlightedColour = 0xffdcdcdc;
        static constexpr juce::uint32 downColour = 0xff909090;
    };

    static constexpr juce::uint32 veilColour = 0xfc000000;
    static constexpr juce::uint32 selectedColour = 0xff1863e9;
    static constexpr juce::uint32 greyTextColour = 0xff909090;
    static constexpr float columnWidth = 830.0f;

    explicit AssistantComponent (VorlaneAudioProcessor& ownerProcessor);
    // Abandons a run in progress.
    ~AssistantComponent() override;

    // The owner calls this before setting the bounds.
    void setScale (float newScale);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    // Left edge of the 830-unit content column, negative when the panel is narrower.
    int columnLeft() const;
    // The separator boxes in the panel's coordinates, before the loudness row's shift.
    std::vector<juce::Rectangle<int>> separatorBoxes() const;

    VorlaneAudioProcessor& processor;
    CustomConnectButton connectButton;
    juce::Label infoLabel;
    juce::String dots;
    juce::Label headlineLabel;
    juce::Label aggressivityLabel;
    juce::Label loudnessLabel;
    juce::Label tonalLabel;
    Widgets::ToggleButton naturalButton, normalButton, loudButton, extremeButton;
    Widgets::ToggleButton smoothButton, mediumButton, boldButton, aggressiveButton;
    Widgets::ToggleButton controlledButton, livelyButton;
    PaddedImageButton closeButton;
    int loudnessChoice = -1;
    int aggressivityChoice = -1;
    int tonalChoice = -1;
    bool justOpened = false;
    int tickCount = 0;
    float scale = 1.0f;

private:
    struct Question
    {
        const char* logName;
        std::vector<Widgets::ToggleButton*> options;
        int& choice;
    };

    void setUpLabel (juce::Label& label, juce::Colour colour, const juce::Font& font);
    void setUpOptions (const Question& question, std::initializer_list<const char*> texts, int defaultChoice);
    void applyFonts();
    juce::Rectangle<int> designBounds (float x, float y, float w, float h) const;
    std::vector<juce::Rectangle<int>> separatorRow (const float* xs, size_t count, float y) const;
    void choose (const Question& question, Widgets::ToggleButton& clicked);
    void connect();
    void close();
    juce::String statusLine (const juce::String& status) const;
    bool runHasSucceeded (const juce::String& status) const;

    std::array<Question, 3> questions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantComponent)
};
