/*
 * Sizes the plug-in window and keeps it freshly painted, while the main component fills it with
 * the actual interface. On opening, the scale comes from the processor or from the stored setting;
 * a stored scale is fitted to a display's usable area. The constructor sets that scale before the
 * size, since the layout is computed from it. Later changes of visibility or parent lead to one
 * shared refresh, which repaints at once and again after two delays.
 */
#include "PluginEditor.h"

#include <cmath>

#include "processor/PluginProcessor.h"
#include "widgets/WidgetConventions.h"

namespace
{
// Room kept free around the window for the host's frame and the desk's panels.
constexpr int displayMargin = 48;
// Must stay in descending order: fitScaleToArea returns the first step that fits, which is the
// largest only in this order.
constexpr float fittingSteps[] { 2.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f, 0.8f };
} // namespace

WhiteCaretLookAndFeel::WhiteCaretLookAndFeel()
{
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
}

WhiteCaretLookAndFeel::~WhiteCaretLookAndFeel() = default;

VorlaneAudioProcessorEditor::VorlaneAudioProcessorEditor (VorlaneAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      parameters (owner.apvts),
      mainComponent (owner, owner.apvts, *this)
{
    setLookAndFeel (&whiteCaretLookAndFeel);
    // setSize calls resized, which reads the scale, so the scale has to be set first. At 1.2 the
    // window is 972 by 804.
    scale = initialScale();
    setSize (juce::roundToInt ((float) baseWidth * scale), juce::roundToInt ((float) baseHeight * scale));
    mainComponent.setDisplayedSizeScaler (scale);
    addAndMakeVisible (mainComponent);
    mainComponent.setOpaque (true);
    Widgets::leaveKeysToTextEntries (*this);
    // The assistant's panel takes the focus when it opens over the window; it has no keys of its own.
    mainComponent.assistantPanel.setWantsKeyboardFocus (true);
    audioProcessor.analytics.recordEvent ("gui_window_opened");
}

VorlaneAudioProcessorEditor::~VorlaneAudioProcessorEditor()
{
    // The look and feel member is destroyed before the main component and the base class, so the
    // editor must let go of it here.
    setLookAndFeel (nullptr);
    audioProcessor.analytics.recordEvent ("gui_window_closed");
}

// The size chosen during this processor's life as it is; else the stored one fitted to the display.
float VorlaneAudioProcessorEditor::initialScale() const
{
    // A value under 0.6 counts as no size chosen yet and leads on to the stored setting.
    if (audioProcessor.editorScale >= minScale)
        return juce::jmin (audioProcessor.editorScale, maxScale);

    float stored = 1.0f;
    if (auto* settings = audioProcessor.analytics.getSettings())
        stored = (float) settings->getDoubleValue (SettingsKeys::pluginSizeScaler, 1.0);
    // A NaN would slip through the later limits, because every comparison with it is false.
    return getConstrainedSizeScaler (std::isfinite (stored) ? stored : 1.0f);
}

float VorlaneAudioProcessorEditor::getConstrainedSizeScaler (float wantedScale) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // During construction the editor has no size yet, so its screen bounds are empty and the
    // primary display is used.
    return fitScaleToArea (wantedScale,
                           usableAreaOf (chooseDisplay (getScreenBounds(), displays.displays, displays.getPrimaryDisplay())));
}

const juce::Displays::Display* VorlaneAudioProcessorEditor::chooseDisplay (juce::Rectangle<int> screenArea,
                                                                           const juce::Array<juce::Displays::Display>& displays,
                                                                           const juce::Displays::Display* primary)
{
    if (screenArea.isEmpty() || displays.isEmpty())
        return primary;

    const juce::Displays::Display* best = nullptr;
    // Starting below zero lets an overlap of 0 win, so a list with entries always yields a
    // display.
    juce::int64 bestOverlap = -1;
    for (const auto& display : displays)
    {
        const auto overlap = display.totalArea.getIntersection (screenArea);
        if (const auto size = (juce::int64) overlap.getWidth() * overlap.getHeight(); size >= bestOverlap)
        {
            bestOverlap = size;
            best = &display;
        }
    }
    return best;
}

juce::Rectangle<int> VorlaneAudioProcessorEditor::usableAreaOf (const juce::Displays::Display* display)
{
    // The empty area leaves fitScaleToArea a room of 0 - 48 = -48, which makes it skip the fitting
    // and only limit the scale.
    if (display == nullptr)
        return {};
    return display->userArea.isEmpty() ? display->totalArea : display->userArea;
}

float VorlaneAudioProcessorEditor::fitScaleToArea (float wantedScale, juce::Rectangle<int> usableArea)
{
    const float limited = juce::jlimit (minScale, maxScale, wantedScale);
    const int roomWidth = usableArea.getWidth() - displayMargin;
    const int roomHeight = usableArea.getHeight() - displayMargin;
    if (roomWidth < 1 || roomHeight < 1)
        return limited;

    // For a usable area of 1920 by 1040 the room is 1872 by 992. A wanted 2.0 then ends at 1.4,
    // since 1.6 needs a height of 1072 and 1.4 needs 938.
    for (const float step : fittingSteps)
        if (step <= limited && juce::roundToInt (designWidth * step) <= roomWidth
            && juce::roundToInt (designHeight * step) <= roomHeight)
            return step;
    // Reached when no step fits, and also for a wanted scale below 0.8, so the window may still be
    // larger than the room.
    return minScale;
}

void VorlaneAudioProcessorEditor::refreshAfterHostDisplayChange()
{
    if (isShowing())
        repaintNow();

    // The editor may be deleted before a delay ends; the safe pointer then turns null and the
    // callback does nothing.
    for (const int delayMs : { firstRefreshDelayMs, secondRefreshDelayMs })
        juce::Timer::callAfterDelay (delayMs, [editor = juce::Component::SafePointer<VorlaneAudioProcessorEditor> (this)] {
            if (editor != nullptr && editor->isShowing())
                editor->repaintNow();
        });
}

void VorlaneAudioProcessorEditor::repaintNow()
{
    repaint();
    mainComponent.repaint();
    // Paints the pending areas now instead of waiting for the next paint message; there is no peer
    // while the editor is in no window.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void VorlaneAudioProcessorEditor::visibilityChanged()
{
    if (isShowing())
        refreshAfterHostDisplayChange();
}

void VorlaneAudioProcessorEditor::parentHierarchyChanged()
{
    // Not guarded by isShowing, so a window that appears shortly after being attached is still
    // caught by the delayed repaints.
    refreshAfterHostDisplayChange();
}

void VorlaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void VorlaneAudioProcessorEditor::resized()
{
    // Computed from the scale and not from the editor's current bounds, so another size given by
    // the host does not stretch the content.
    mainComponent.setBounds (0, 0, juce::roundToInt ((float) baseWidth * scale), juce::roundToInt ((float) baseHeight * scale));
}
