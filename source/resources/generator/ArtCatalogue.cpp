/*
 * Builds the list of pictures that make up the artwork, each entry pairing a file name and pixel
 * size with a function that paints it. Small helpers wrap a painter and its settings in a lambda,
 * and the catalogue method calls them one after another. Building the list paints nothing: drawing
 * happens when an entry's function is given an image and the fonts. The lambdas hold copies of
 * their settings, since they run after the helpers have returned.
 */
#include "ArtCatalogue.h"

#include "EmblemArt.h"
#include "IconArt.h"
#include "KnobArt.h"
#include "PanelArt.h"

namespace
{
using Painter = std::function<void (juce::Graphics&, juce::Rectangle<int>, const ArtFonts&)>;

// Adapts a painter that wants a graphics context and an area to the entry's signature, which
// passes the image itself. The context lives just for that one call, and the area is the whole
// image. ".png" is appended here, so callers pass bare names.
ArtEntry drawn (const juce::String& name, int width, int height, Painter painter)
{
    return { name + ".png", width, height, false, [painter] (juce::Image& image, const ArtFonts& fonts)
             {
                 juce::Graphics g (image);
                 painter (g, image.getBounds(), fonts);
             } };
}

ArtEntry icon (const juce::String& name, int width, int height, IconArt::Icon which)
{
    return drawn (name, width, height, [which] (auto& g, auto area, auto& fonts) { IconArt::paintIcon (g, area, which, fonts); });
}

// Size and colour are fixed here, so "arrow_left" and "mode_arrow_left" are painted from identical
// arguments and differ in name alone.
ArtEntry arrow (const juce::String& name, bool right)
{
    return drawn (name, 20, 23, [right] (auto& g, auto area, auto&) { IconArt::paintArrow (g, area, right, juce::Colour (0xffc9ccd3)); });
}

ArtEntry caption (const juce::String& name, int width, int height, const juce::String& text)
{
    // The capture copies the string; a reference to the parameter would dangle by the time the
    // entry is painted.
    return drawn (name, width, height, [text] (auto& g, auto area, auto& fonts) { PanelArt::paintCaption (g, area, text, fonts); });
}

// The mode row puts each name's picture with its top at the given design row; every name is
// centred on one row of the window, so the six share a baseline whatever their pictures' heights.
void addModeLabels (std::vector<ArtEntry>& list, const juce::String& mode, int width, int height, float designTop)
{
    constexpr float nameCentreDesignRow = 273.75f;
    // Four picture pixels to one design row. Clean, with its top at 254, gets (273.75 - 254) * 4 =
    // 79, the middle of its 158 rows; Striking also gets 79 although its picture is 171 high, so
    // the row must come from the top and not from half the height.
    const float centreRow = (nameCentreDesignRow - designTop) * 4.0f;
    // The selected picture goes in before the unselected one. The file name is lower case, as in
    // "mode_clean_selected", while the painted text keeps its capital.
    for (const bool selected : { true, false })
        list.push_back (drawn ("mode_" + mode.toLowerCase() + (selected ? "_selected" : "_unselected"), width, height,
                               [mode, selected, centreRow] (auto& g, auto area, auto& fonts)
                               { IconArt::paintModeLabel (g, area, mode, selected, centreRow, fonts); }));
}

// The key goes into the file name and the text is what gets painted, so "softsat" can stand for
// "Soft Saturation". Each call adds two entries of equal size, engaged first.
void addKnobLabels (std::vector<ArtEntry>& list, const juce::String& key, const juce::String& text, int width, int height)
{
    for (const bool engaged : { true, false })
        list.push_back (drawn ("knob_label_" + key + (engaged ? "_engaged" : "_disengaged"), width, height,
                               [text, engaged] (auto& g, auto area, auto& fonts)
                               { KnobArt::paintCaption (g, area, text, engaged, fonts); }));
}

void addTypeButtons (std::vector<ArtEntry>& list, const juce::String& letter, int width, int height)
{
    for (const bool selected : { true, false })
        list.push_back (drawn ("softsat_" + letter.toLowerCase() + (selected ? "_selected" : "_unselected"), width, height,
                               [letter, selected] (auto& g, auto area, auto& fonts)
                               { IconArt::paintTypeButton (g, area, letter, selected, fonts); }));
}

void addTheme (std::vector<ArtEntry>& list, const ArtTheme& theme)
{
    const juce::String suffix = theme.alternate ? "_alternate" : "_default";
    // A sheet is one cell wide and as many cells high as it has frames. The painter receives the
    // first cell, not the image's full area, so the cell size is written twice and both places
    // must change together.
    list.push_back (drawn ("knob_sheet" + suffix, 123, 124 * KnobArt::dialFrames, [theme] (auto& g, auto, auto&)
                           { KnobArt::paintDialSheet (g, { 0, 0, 123, 124 }, theme); }));
    list.push_back (drawn ("knob_lights" + suffix, 225, 176 * KnobArt::lightsFrames, [theme] (auto& g, auto, auto& fonts)
                           { KnobArt::paintLightsSheet (g, { 0, 0, 225, 176 }, theme, fonts); }));
    // This painter works on the image directly and not through a graphics context, so the entry is
    // filled in by hand, extension included.
    list.push_back ({ "unit_base" + suffix + ".png", 2322, 1515, true,
                      [theme] (juce::Image& image, const ArtFonts&) { PanelArt::paintUnitBase (image, theme); } });
    list.push_back (drawn ("glimmet_frames" + suffix, 233, 213 * EmblemArt::frames, [theme] (auto& g, auto, auto&)
                           { EmblemArt::paintFilmstrip (g, { 0, 0, 233, 213 }, theme); }));
}
} // namespace

// Entries are appended in a fixed sequence: pictures common to both themes or small per-theme ones
// first, then the theme sheets, then the inlay and the close icon.
std::vector<ArtEntry> ArtCatalogue::all()
{
    using Icon = IconArt::Icon;
    const auto standard = ArtTheme::standard();
    const auto alternate = ArtTheme::alternateTheme();

    std::vector<ArtEntry> list;
    list.push_back ({ "window_background.png", 1621, 1340, true,
                      [] (juce::Image& image, const ArtFonts&) { PanelArt::paintWindowBackground (image); } });
    list.push_back (caption ("caption_limiter", 209, 68, "LIMITER"));
    list.push_back (caption ("caption_release", 242, 68, "RELEASE"));
    list.push_back (arrow ("arrow_left", false));
    list.push_back (arrow ("arrow_right", true));
    list.push_back (caption ("caption_gain_reduction", 168, 46, "REDUCTION"));
    // Adds three entries for each theme, the meter track, the logo and the bypassed logo, with all
    // the default ones ahead of the alternate ones.
    for (const auto& theme : { standard, alternate })
    {
        // Must match the suffix rule in addTheme, so that one theme's files share an ending, as in
        // "logo_alternate_bypassed".
        const juce::String suffix = theme.alternate ? "_alternate" : "_default";
        list.push_back (drawn ("meter_track" + suffix, 1098, 20, [theme] (auto& g, auto area, auto&)
                               { PanelArt::paintMeterTrack (g, area, theme); }));
        for (const bool bypassed : { false, true })
            list.push_back (drawn ("logo" + suffix + (bypassed ? "_bypassed" : ""), 518, 258,
                                   [theme, bypassed] (auto& g, auto area, auto& fonts)
                                   { PanelArt::paintLogo (g, area, theme, bypassed, fonts); }));
    }
    list.push_back (icon ("icon_info", 61, 61, Icon::info));
    list.push_back (icon ("icon_settings", 47, 48, Icon::settings));
    list.push_back (icon ("icon_settings_lit", 48, 48, Icon::settingsLit));
    list.push_back (icon ("icon_tooltips_off", 29, 41, Icon::tooltipsOff));
    list.push_back (icon ("icon_tooltips_on", 29, 41, Icon::tooltipsOn));
    list.push_back (icon ("icon_colour_switch", 53, 51, Icon::colourSwitch));
    list.push_back (icon ("icon_bypass_off", 46, 44, Icon::bypassOff));
    list.push_back (icon ("icon_bypass_on", 46, 44, Icon::bypassOn));
    list.push_back (icon ("icon_preset_menu", 60, 35, Icon::presetMenu));
    list.push_back (arrow ("mode_arrow_left", false));
    list.push_back (arrow ("mode_arrow_right", true));
    // The last argument is the design row of the picture's top. A changed value moves the name
    // inside its picture by four pixels per row, the opposite way.
    addModeLabels (list, "Clean", 250, 158, 254.0f);
    addModeLabels (list, "Open", 250, 158, 254.25f);
    addModeLabels (list, "Vivid", 246, 158, 254.0f);
    addModeLabels (list, "Vibrant", 300, 159, 253.75f);
    addModeLabels (list, "Hot", 206, 156, 254.5f);
    addModeLabels (list, "Striking", 300, 171, 254.0f);
    // The picture is 48 * 18 = 864 pixels high, room for 18 cells of 48 by 48. The painter gets
    // one cell and the count, so the 18 has to agree in both places.
    for (const bool top : { true, false })
        list.push_back (drawn (top ? "meter_lights_top" : "meter_lights_bottom", 48, 48 * 18, [top] (auto& g, auto, auto&)
                               { IconArt::paintUnlitLights (g, { 0, 0, 48, 48 }, 18, top); }));
    list.push_back (drawn ("submark", 121, 36, [] (auto& g, auto area, auto& fonts) { PanelArt::paintSubmark (g, area, fonts); }));
    // About 8.7 million pixels, or roughly 35 MB at four bytes each once decoded.
    list.push_back (drawn ("version_popup", 3240, 2680, [] (auto& g, auto area, auto& fonts)
                           { PanelArt::paintVersionPopUp (g, area, fonts); }));
    for (const bool input : { true, false })
        list.push_back (drawn (input ? "fader_pointer_input" : "fader_pointer_output", 41, 48, [input] (auto& g, auto area, auto&)
                               { IconArt::paintFaderPointer (g, area, input); }));
    list.push_back (icon ("icon_suggest_start", 30, 46, Icon::suggestStart));
    addKnobLabels (list, "balance", "Balance", 324, 150);
    addKnobLabels (list, "softsat", "Soft Saturation", 481, 151);
    addKnobLabels (list, "weight", "Weight", 284, 159);
    addKnobLabels (list, "width", "Width", 264, 154);
    // A single picture serves both themes, hence no suffix and no theme passed to the painter.
    list.push_back (drawn ("knob_lights_disengaged", 449, 352, [] (auto& g, auto area, auto& fonts)
                           { KnobArt::paintLightsDisengaged (g, area, fonts); }));
    addTypeButtons (list, "A", 126, 128);
    addTypeButtons (list, "B", 126, 130);
    addTypeButtons (list, "C", 128, 130);

    // The list holds 57 entries at this point, the same number as SharedGuiImages::numFixedImages;
    // each call here adds four more.
    addTheme (list, standard);
    addTheme (list, alternate);
    // Painted for the alternate theme alone, so it is added once and outside addTheme.
    list.push_back (drawn ("alternate_inlay", 1862, 546, [alternate] (auto& g, auto area, auto&)
                           { PanelArt::paintAlternateInlay (g, area, alternate); }));
    list.push_back (icon ("icon_close", 44, 44, Icon::close));
    return list;
}
