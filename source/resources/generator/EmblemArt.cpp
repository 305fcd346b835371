/*
 * Draws a crystal emblem in two forms from one outline table: a strip of stacked frames whose
 * brightness climbs from 0 to 1, and a static SVG text. Corner positions are fractions, and one
 * mapping function fits them to whatever box is given. Changing the table therefore alters the
 * strip and the SVG together.
 */
#include "EmblemArt.h"

namespace
{
// Crystal outline as fractions of the emblem's box, clockwise from the top.
const juce::Point<float> outline[] = { { 0.5f, 0.08f }, { 0.84f, 0.3f }, { 0.84f, 0.7f },
                                       { 0.5f, 0.92f }, { 0.16f, 0.7f }, { 0.16f, 0.3f } };
const juce::Point<float> core { 0.5f, 0.5f };

juce::Point<float> place (juce::Point<float> p, juce::Rectangle<float> box)
{
    return { box.getX() + p.x * box.getWidth(), box.getY() + p.y * box.getHeight() };
}

juce::Path crystal (juce::Rectangle<float> box)
{
    juce::Path path;
    path.startNewSubPath (place (outline[0], box));
    for (size_t i = 1; i < std::size (outline); ++i)
        path.lineTo (place (outline[i], box));
    path.closeSubPath();
    return path;
}

void paintFrame (juce::Graphics& g, juce::Rectangle<float> box, float level, const ArtTheme& theme)
{
    const auto centre = place (core, box);
    const auto glowColour = theme.accent.interpolatedWith (theme.accentBright, level);
    // The radius grows from 0.3 to 0.55 of the box width and the alpha from 0.15 to 0.75, so some
    // glow remains at level 0.
    ArtStyle::fillGlow (g, centre, box.getWidth() * (0.3f + 0.25f * level), glowColour.withAlpha (0.15f + 0.6f * level));

    // Facets: each triangle from the core to one edge, shaded as if lit from the top left.
    const size_t n = std::size (outline);
    for (size_t i = 0; i < n; ++i)
    {
        juce::Path facet;
        facet.addTriangle (centre, place (outline[i], box), place (outline[(i + 1) % n], box));
        // With six corners, (i * 3) % n alternates between 0 and 3, so neighbouring facets get
        // 0.35 and 0.6 and stay distinguishable. Another corner count would change this pattern.
        const float shade = 0.35f + 0.5f * (float) ((i * 3) % n) / (float) n;
        const auto dark = juce::Colour (0xff1a1d24).interpolatedWith (theme.panelLight, 0.5f);
        g.setColour (dark.interpolatedWith (glowColour.brighter (0.6f), level * shade + 0.08f * shade));
        g.fillPath (facet);
    }

    const auto body = crystal (box);
    g.setColour (juce::Colours::white.withAlpha (0.2f + 0.6f * level));
    g.strokePath (body, juce::PathStrokeType (box.getWidth() * 0.012f));
    for (const auto& p : outline)
        g.drawLine (juce::Line<float> (centre, place (p, box)), box.getWidth() * 0.006f);

    // A bright core and rays that grow with the level.
    if (level > 0.0f)
    {
        ArtStyle::fillGlow (g, centre, box.getWidth() * 0.12f * (0.4f + level), juce::Colours::white.withAlpha (level));
        g.setColour (juce::Colours::white.withAlpha (0.5f * level));
        // At full level the horizontal ray spans 80% of the box width and the vertical one 64% of
        // it.
        const float ray = box.getWidth() * 0.4f * level;
        g.drawLine (centre.x - ray, centre.y, centre.x + ray, centre.y, box.getWidth() * 0.008f);
        g.drawLine (centre.x, centre.y - ray * 0.8f, centre.x, centre.y + ray * 0.8f, box.getWidth() * 0.008f);
    }
}
} // namespace

void EmblemArt::paintFilmstrip (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme)
{
    for (int i = 0; i < frames; ++i)
    {
        const auto box = frame.translated (0, i * frame.getHeight()).toFloat();
        // The glow can reach past the box, so each frame is clipped to its own cell. The state is
        // restored every round; otherwise the clip would shrink to the overlap of two cells, which
        // is empty.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (box.toNearestInt());
        // Frame 0 gets level 0, frame 50 gets 0.5 and frame 100 gets 1.
        paintFrame (g, box, (float) i / (float) (frames - 1), theme);
    }
}

juce::String EmblemArt::fallbackSvg (int width, int height)
{
    const auto box = juce::Rectangle<float> ((float) width, (float) height);
    // Gives "x,y" with one decimal: in a 200 by 200 box, corner 1 becomes 168.0,60.0. The line and
    // circle attributes below split the pair at the comma again.
    const auto xy = [&] (juce::Point<float> p)
    {
        const auto q = place (p, box);
        return juce::String (q.x, 1) + "," + juce::String (q.y, 1);
    };

    juce::String points;
    for (const auto& p : outline)
        points << xy (p) << " ";

    // Stroke widths and the circle radius are fixed numbers, so they do not grow with the size
    // passed in.
    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
        << "  <polygon points=\"" << points.trim() << "\" fill=\"#1f2229\" stroke=\"#6f7890\" stroke-width=\"5\"/>\n";
    for (const auto& p : outline)
        svg << "  <line x1=\"" << xy (core).upToFirstOccurrenceOf (",", false, false) << "\" y1=\""
            << xy (core).fromFirstOccurrenceOf (",", false, false) << "\" x2=\""
            << xy (p).upToFirstOccurrenceOf (",", false, false) << "\" y2=\""
            << xy (p).fromFirstOccurrenceOf (",", false, false) << "\" stroke=\"#4a5166\" stroke-width=\"2.5\"/>\n";
    svg << "  <circle cx=\"" << xy (core).upToFirstOccurrenceOf (",", false, false) << "\" cy=\""
        << xy (core).fromFirstOccurrenceOf (",", false, false) << "\" r=\"14\" fill=\"#3d6fe0\"/>\n"
        << "</svg>\n";
    return svg;
}
