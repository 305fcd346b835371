#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Collects the areas a component asks to repaint, its children's requests included, in its own
// coordinates. It stands in as the component's cached image, which every repaint request passes
// on its way to the window; painting goes on as usual.
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& componentToWatch) : component (componentToWatch)
    {
        component.setCachedComponentImage (new Recording (component, recorded));
        clear(); // installing it repaints the component
    }

    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }

    // Overlapping requests count once.
    const juce::RectangleList<int>& areas() const { return recorded; }
    juce::int64 pixels() const
    {
        juce::int64 total = 0;
        for (const auto& area : recorded)
            total += (juce::int64) area.getWidth() * area.getHeight();
        return total;
    }
    void clear() { recorded.clear(); }

private:
    struct Recording : juce::CachedComponentImage
    {
        Recording (juce::Component& c, juce::RectangleList<int>& into) : component (c), areas (into) {}
        void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
        bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area.getIntersection (component.getLocalBounds()));
            return true;
        }
        void releaseResources() override {}

        juce::Component& component;
        juce::RectangleList<int>& areas;
    };

    juce::Component& component;
    juce::RectangleList<int> recorded;
};
