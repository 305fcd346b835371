// Pictures of the artwork as the main window draws them on the unit: the logo's glow in both
// themes and the labels set into pictures, scaled down from their stored size.
#include "ScreenshotSheets.h"

#include "processor/SharedGuiImages.h"
#include "widgets/WidgetConventions.h"

namespace
{
using Widgets::R;

// The unit base covers the main window from this design point.
constexpr float unitLeft = 114.75f, unitTop = 166.75f;

// One picture at its design place, over the part of the unit base it covers there.
struct PictureOnUnit : juce::Component
{
    PictureOnUnit (int pictureSlot, float designX, float designY, bool alternate, float uiScale)
        : picture (ScreenshotSheets::images().images[pictureSlot]),
          unitBase (ScreenshotSheets::images().getThemeImages (alternate).backgroundImage),
          x (designX),
          y (designY),
          scale (uiScale)
    {
        setSize (Widgets::quarterScaled (picture.getWidth(), scale), Widgets::quarterScaled (picture.getHeight(), scale));
    }

    void paint (juce::Graphics& g) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const juce::Rectangle<int> unit (R (unitLeft, scale) - R (x, scale), R (unitTop, scale) - R (y, scale),
                                         Widgets::quarterScaled (unitBase.getWidth(), scale),
                                         Widgets::quarterScaled (unitBase.getHeight(), scale));
        Widgets::drawImageInto (g, unitBase, unit);
        Widgets::drawImageInto (g, picture, getLocalBounds());
    }

    juce::Image picture, unitBase;
    float x, y, scale;
};

SheetGrid::Maker onUnit (int pictureSlot, float designX, float designY, bool alternate = false)
{
    return [=] (float scale)
    { return std::unique_ptr<juce::Component> (std::make_unique<PictureOnUnit> (pictureSlot, designX, designY, alternate, scale)); };
}
} // namespace

SCREENSHOT_SHEET (artwork)
{
    SheetGrid grid ("Artwork on the unit: the logo's glow and labels set into pictures");
    grid.addRow ("logo", onUnit (8, 340.25f, 321.0f));
    grid.addRow ("logo, alternate theme", onUnit (10, 340.25f, 321.0f, true));
    grid.addRow ("logo bypassed", onUnit (9, 340.25f, 321.0f));
    grid.addRow ("logo bypassed, alternate theme", onUnit (11, 340.25f, 321.0f, true));
    grid.addRow ("REDUCTION caption", onUnit (5, 148.5f, 268.0f));
    grid.addRow ("BALANCE label", onUnit (42, 180.0f, 430.0f));
    grid.addRow ("SOFT SATURATION label", onUnit (44, 260.0f, 500.0f));
    grid.addRow ("WEIGHT label", onUnit (46, 470.0f, 500.0f));
    grid.addRow ("WIDTH label", onUnit (48, 580.0f, 430.0f));
    return grid.render();
}
