#pragma once

#include <optional>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The editor's layout as it stands in this build, read from an editor built in this process at
// 100 % the way the hosted one is built, so a test can aim at a control wherever it now sits.
class EditorGeometry
{
public:
    EditorGeometry()
    {
        processor.editorScale = 1.0f;
        editor = std::make_unique<VorlaneAudioProcessorEditor> (processor);
        // Hit tests only find what is visible; a host's window would show it.
        editor->setVisible (true);
    }

    MainComponentOstrel& main() { return editor->mainComponent; }

    // The point at the offset from the control's top-left corner, in editor coordinates, when
    // the editor's own hit test gives that point to the control (or a child of it).
    std::optional<juce::Point<int>> pointOn (juce::Component& control, juce::Point<int> offset)
    {
        const auto point = editor->getLocalPoint (&control, offset);
        auto* hit = editor->getComponentAt (point);
        if (hit == nullptr || (hit != &control && ! control.isParentOf (hit)))
            return std::nullopt;
        return point;
    }

private:
    VorlaneAudioProcessor processor;
    std::unique_ptr<VorlaneAudioProcessorEditor> editor;
};
