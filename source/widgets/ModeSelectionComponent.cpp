/*
 * Maps clicks on a row of invisible buttons to a selection in a hidden combo box, and draws the
 * pictures from that selection. A click goes through buttonClicked() to the combo box, whose
 * change callback repaints, and the attachment carries the value to and from "modeChoice". Layout
 * goes from the design positions through scale and vertical offset to the button bounds. Those
 * bounds take their size from the images, so resized() has to run again after images or onHover
 * change.
 */
#include "widgets/ModeSelectionComponent.h"

namespace
{
using Widgets::R;

struct Placement
{
    float x, y;
    bool isArrow;
};

// Design positions in the main window, in button order.
constexpr Placement placements[ModeSelectionComponent::numButtons] = {
    { 202.25f, 271.75f, true }, { 209.25f, 254.0f, false },   { 260.5f, 254.25f, false },
    { 310.5f, 254.0f, false },  { 358.75f, 253.75f, false }, { 421.25f, 254.5f, false },
    { 460.75f, 254.0f, false }, { 538.0f, 271.75f, true },
};

// The attachment matches items to the parameter's choices by index, so order and count must agree
// with "modeChoice". The wrap-around in buttonClicked() also counts on exactly numModes entries.
const juce::StringArray modeNames { "Clean", "Open", "Vivid", "Vibrant", "Hot", "Striking" };
} // namespace

ModeSelectionComponent::ModeSelectionComponent (juce::AudioProcessorValueTreeState& parameters)
    : parameterState (parameters)
{
    for (auto& button : buttons)
    {
        button.addListener (this);
        addAndMakeVisible (button);
    }

    addChildComponent (comboBox);
    // Ids start at 1 because a combo box reserves 0 for "nothing selected". The items must exist
    // before the attachment is made, since it selects one of them at once.
    comboBox.addItemList (modeNames, 1);
    comboBox.setEditableText (false);
    comboBox.setJustificationType (juce::Justification::centred);
    comboBox.setTextWhenNothingSelected ({});
    comboBox.setTextWhenNoChoicesAvailable ("(no choices)");
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameterState,
                                                                                           "modeChoice", comboBox);
    comboBox.setVisible (false);
    comboBox.onChange = [this] { repaint(); };
}

ModeSelectionComponent::~ModeSelectionComponent()
{
    attachment.reset();
}

void ModeSelectionComponent::setScale (float newScale)
{
    // An unchanged scale skips the layout, so this call cannot be used to pick up new images.
    if (newScale == scale)
        return;
    scale = newScale;
    resized();
}

void ModeSelectionComponent::setVerticalOffset (int newOffset)
{
    verticalOffset = newOffset;
    resized();
}

juce::Point<int> ModeSelectionComponent::elementPosition (int button) const
{
    const auto& placement = placements[button];
    // The offset is subtracted after scaling, so it is in pixels of the scaled window, not in
    // design units.
    return { R (placement.x, scale), R (placement.y, scale) - verticalOffset };
}

const juce::Image& ModeSelectionComponent::sizingImageOf (int button) const
{
    if (button == previousButton)
        return images[previousArrowImage];
    if (button == nextButton)
        return images[nextArrowImage];
    // Button 1 is mode 0 and uses image 2; button 6 is mode 5 and uses image 12. The selected
    // picture sets the size even while the other is drawn, so bounds do not shift with the mode.
    return images[(size_t) selectedImageOf (button - 1)];
}

juce::Rectangle<int> ModeSelectionComponent::buttonBounds (int button) const
{
    const auto& image = sizingImageOf (button);
    const auto width = image.isValid() ? Widgets::quarterScaled (image.getWidth(), scale) : R (40.0f, scale);
    const auto height = image.isValid() ? Widgets::quarterScaled (image.getHeight(), scale) : R (20.0f, scale);
    const auto isArrow = placements[button].isArrow;
    // The pixel minimums keep a margin around the picture at small scales. A margin of 5 moves the
    // left edge 5 out and widens the button by 10.
    const auto marginX = isArrow ? juce::jmax (R (5.0f, scale), 3) : juce::jmax (R (1.0f, scale), 1);
    const auto marginY = isArrow ? juce::jmax (R (4.0f, scale), 2) : juce::jmax (R (3.0f, scale), 2);
    const auto position = elementPosition (button);
    return { position.x - marginX, position.y - marginY, width + 2 * marginX, height + 2 * marginY };
}

void ModeSelectionComponent::resized()
{
    hitArea = {};
    for (int i = 0; i < numButtons; ++i)
    {
        const auto bounds = buttonBounds (i);
        buttons[(size_t) i].setBounds (bounds);
        if (! bounds.isEmpty())
            hitArea = hitArea.isEmpty() ? bounds : hitArea.getUnion (bounds);
    }

    for (int mode = 0; mode < numModes; ++mode)
    {
        auto& button = buttons[(size_t) buttonOfMode (mode)];
        button.onHover = onHover;
        button.tooltipKey = "mode_" + juce::String (mode);
    }
}

void ModeSelectionComponent::drawAt (juce::Graphics& g, const juce::Image& image, int button) const
{
    if (! image.isValid())
        return;
    const auto position = elementPosition (button);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    Widgets::drawImageInto (g, image,
                            juce::Rectangle<int> (position.x, position.y,
                                                  Widgets::quarterScaled (image.getWidth(), scale),
                                                  Widgets::quarterScaled (image.getHeight(), scale)));
}

void ModeSelectionComponent::paint (juce::Graphics& g)
{
    drawAt (g, images[previousArrowImage], previousButton);
    drawAt (g, images[nextArrowImage], nextButton);

    // With nothing selected this is -1, which matches no mode, so the six unselected pictures are
    // drawn.
    const auto current = comboBox.getSelectedItemIndex();
    for (int mode = 0; mode < numModes; ++mode)
        drawAt (g, images[(size_t) (mode == current ? selectedImageOf (mode) : unselectedImageOf (mode))],
                buttonOfMode (mode));
}

bool ModeSelectionComponent::hitTest (int x, int y)
{
    // The area is the union of the button bounds, so the gaps between buttons also count as hits
    // and keep the hover alive.
    if (hitArea.getWidth() > 0 && hitArea.getHeight() > 0)
        return hitArea.contains (x, y);
    return juce::Component::hitTest (x, y);
}

void ModeSelectionComponent::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void ModeSelectionComponent::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

void ModeSelectionComponent::buttonClicked (juce::Button* button)
{
    const auto clicked = std::find_if (buttons.begin(), buttons.end(), [button] (auto& b) { return &b == button; });
    if (clicked == buttons.end())
        return;

    const auto index = (int) std::distance (buttons.begin(), clicked);
    // Adding 5 modulo 6 steps back without going negative: from 0 it gives 5, from 3 it gives 2.
    // Next wraps from 5 to 0, and with nothing selected it gives 0.
    const auto current = comboBox.getSelectedItemIndex();
    // The remainder keeps the dividend's sign: with nothing selected, previous gives Hot.
    const auto newIndex = index == previousButton ? (current + 5) % numModes
                          : index == nextButton   ? (current + 1) % numModes
                                                  : index - 1;

    // The attachment writes the parameter when the combo box notifies, on a later message-loop pass.
    comboBox.setSelectedItemIndex (newIndex, juce::sendNotificationAsync);
    // Runs before the asynchronous notification: the combo box already has the new index, while
    // the parameter may still hold the old value. It also runs when the current mode is clicked
    // again.
    if (onModeChanged)
        onModeChanged();
}
