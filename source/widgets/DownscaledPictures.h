#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>
#include <optional>

// Pictures drawn smaller than they are stored: halved with a box filter (each pixel the mean of
// the area it covers) while the half is still at least the drawn size, then resampled once with
// high quality, so fine print survives large reductions. One size per picture is kept, made again
// when the picture is drawn at another size; an entry goes when its picture's pixels change or are
// deleted. Safe from any thread: the window's backdrop draws its bands on several at once.
class DownscaledPictures : private juce::ImagePixelData::Listener
{
public:
    // The picture at the size, from the cache when it was last made at this size.
    static juce::Image of (const juce::Image& picture, int width, int height);

    // The same reduction without the cache.
    static juce::Image scaledDown (const juce::Image& picture, int width, int height);

    ~DownscaledPictures() override;

private:
    DownscaledPictures() = default;
    static DownscaledPictures& instance();

    void imageDataChanged (juce::ImagePixelData* data) override;
    void imageDataBeingDeleted (juce::ImagePixelData* data) override;
    void forget (juce::ImagePixelData* data);
    std::optional<juce::Image> find (juce::ImagePixelData* data, int width, int height);

    std::mutex entriesLock;
    std::map<juce::ImagePixelData*, juce::Image> entries;

    JUCE_DECLARE_NON_COPYABLE (DownscaledPictures)
};
