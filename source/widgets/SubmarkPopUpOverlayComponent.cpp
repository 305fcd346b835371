/*
 * Paints a picture with two text lines and passes a press to the owner. The text sits at fixed
 * design positions multiplied by the scale, while the picture follows the bounds, so the owner has
 * to keep scale and bounds in step. The picture is borrowed through a pointer and must outlive its
 * use here.
 */
#include "widgets/SubmarkPopUpOverlayComponent.h"

#include "widgets/WidgetConventions.h"

namespace
{
// Both lines share the top of 421 and the height of 13.75 design units; only x and width differ.
juce::Rectangle<int> lineArea (float x, float width, float scale)
{
    using Widgets::R;
    return { R (x, scale), R (421.0f, scale), R (width, scale), R (13.75f, scale) };
}
} // namespace

SubmarkPopUpOverlayComponent::SubmarkPopUpOverlayComponent()
{
    setInterceptsMouseClicks (true, true);
}

SubmarkPopUpOverlayComponent::~SubmarkPopUpOverlayComponent() = default;

void SubmarkPopUpOverlayComponent::mouseDown (const juce::MouseEvent&)
{
    // Fires on the press, not the release. The component doesn't hide itself: that is left to the
    // callback.
    if (onClick)
        onClick();
}

bool SubmarkPopUpOverlayComponent::hitTest (int x, int y)
{
    if (! isVisible())
        return false;
    return juce::Component::hitTest (x, y);
}

void SubmarkPopUpOverlayComponent::setScale (float newScale)
{
    if (scale == newScale)
        return;
    scale = newScale;
    repaint();
}

void SubmarkPopUpOverlayComponent::setFirstLine (const juce::String& text)
{
    if (firstLine == text)
        return;
    firstLine = text;
    repaint();
}

void SubmarkPopUpOverlayComponent::setSecondLine (const juce::String& text)
{
    if (secondLine == text)
        return;
    secondLine = text;
    repaint();
}

juce::Rectangle<int> SubmarkPopUpOverlayComponent::firstLineArea (float s)
{
    return lineArea (162.5f, 90.025f, s);
}

juce::Rectangle<int> SubmarkPopUpOverlayComponent::secondLineArea (float s)
{
    return lineArea (560.825f, 102.75f, s);
}

void SubmarkPopUpOverlayComponent::paint (juce::Graphics& g)
{
    // Without a valid picture the two lines are still drawn.
    if (image != nullptr && image->isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        Widgets::drawImageInto (g, *image, getLocalBounds());
    }

    // The font is built from the current scale at each paint, so setScale has no cached font to
    // refresh.
    g.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, 10.0f * scale, -0.0005f));
    g.setColour (juce::Colour (0xffd8d8d8));
    g.drawText (firstLine, firstLineArea (scale), juce::Justification::centredTop, true);
    g.drawText (secondLine, secondLineArea (scale), juce::Justification::centredTop, true);
}
