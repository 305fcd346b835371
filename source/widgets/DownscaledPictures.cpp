/*
 * Shrinks pictures and keeps the last result per picture, keyed by the address of its pixel data.
 * A request looks in the cache first, does the reduction without holding the lock, then takes the
 * lock again to store the result. Each entry is paired with a listener on the pixel data: both are
 * added together and removed together, so a change or deletion of the pixels drops the reduced
 * copy.
 */
#include "widgets/DownscaledPictures.h"

namespace
{
// Half as many pixels along one axis (rounded down), each the mean of the source span it covers:
// two pixels, or a little more with partial ends when the length is odd. Premultiplied ARGB.
juce::Image halvedAlong (const juce::Image& source, bool alongRows)
{
    const int length = alongRows ? source.getWidth() : source.getHeight();
    const int lines = alongRows ? source.getHeight() : source.getWidth();
    const int half = juce::jmax (1, length / 2);
    // Left uncleared because the loops below write each pixel of it. The source must already be
    // ARGB, since its pixels are read as PixelARGB.
    juce::Image out (juce::Image::ARGB, alongRows ? half : source.getWidth(), alongRows ? source.getHeight() : half,
                     false);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData written (out, juce::Image::BitmapData::writeOnly);
    const auto pixelIn = [&] (int line, int k)
    {
        const auto* pointer = alongRows ? in.getPixelPointer (k, line) : in.getPixelPointer (line, k);
        return *reinterpret_cast<const juce::PixelARGB*> (pointer);
    };
    const auto pixelOut = [&] (int line, int i)
    {
        auto* pointer = alongRows ? written.getPixelPointer (i, line) : written.getPixelPointer (line, i);
        return reinterpret_cast<juce::PixelARGB*> (pointer);
    };
    const auto channel = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v)); };

    const double span = (double) length / (double) half;
    for (int line = 0; line < lines; ++line)
        for (int i = 0; i < half; ++i)
        {
            // For length 5, half is 2 and span 2.5: output 0 covers 0 to 2.5 with weights 0.4,
            // 0.4, 0.2, and output 1 covers 2.5 to 5 with 0.2, 0.4, 0.4.
            const double from = i * span, to = from + span;
            float sum[4] {};
            for (int k = (int) from; k < length && k < to; ++k)
            {
                const auto weight = (float) ((juce::jmin (to, k + 1.0) - juce::jmax (from, (double) k)) / span);
                const auto pixel = pixelIn (line, k);
                sum[0] += (float) pixel.getAlpha() * weight;
                sum[1] += (float) pixel.getRed() * weight;
                sum[2] += (float) pixel.getGreen() * weight;
                sum[3] += (float) pixel.getBlue() * weight;
            }
            const auto alpha = channel (sum[0]);
            // Channels are rounded separately, so each colour is capped at alpha to remain valid
            // premultiplied data.
            pixelOut (line, i)->setARGB (alpha, juce::jmin (alpha, channel (sum[1])), juce::jmin (alpha, channel (sum[2])),
                                         juce::jmin (alpha, channel (sum[3])));
        }
    return out;
}
} // namespace

juce::Image DownscaledPictures::scaledDown (const juce::Image& picture, int width, int height)
{
    if (! picture.isValid() || width < 1 || height < 1)
        return {};
    auto current = picture.convertedToFormat (juce::Image::ARGB);
    // Both axes must allow a halving: 1000x400 for 200x150 becomes 500x200 and stops there, as 200
    // is below 300. Rounding down cannot undershoot the target, because a length of at least 2 *
    // width halves to at least width.
    while (current.getWidth() >= 2 * width && current.getHeight() >= 2 * height)
        current = halvedAlong (halvedAlong (current, true), false);
    if (current.getWidth() == width && current.getHeight() == height)
        return current;
    return current.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

DownscaledPictures& DownscaledPictures::instance()
{
    static DownscaledPictures pictures;
    return pictures;
}

juce::Image DownscaledPictures::of (const juce::Image& picture, int width, int height)
{
    auto* data = picture.getPixelData();
    if (data == nullptr)
        return {};
    auto& cache = instance();
    if (auto kept = cache.find (data, width, height))
        return *kept;

    // Made outside the lock, so bands of one backdrop drawn side by side reduce their pictures at once.
    auto scaled = scaledDown (picture, width, height);
    const std::scoped_lock lock (cache.entriesLock);
    // Another thread may have stored this picture since the lookup. The listener is added just for
    // a new entry, while an existing one has its image replaced.
    const auto [entry, added] = cache.entries.try_emplace (data, scaled);
    if (added)
        data->listeners.add (&cache);
    else
        entry->second = scaled;
    return scaled;
}

std::optional<juce::Image> DownscaledPictures::find (juce::ImagePixelData* data, int width, int height)
{
    const std::scoped_lock lock (entriesLock);
    const auto found = entries.find (data);
    if (found != entries.end() && found->second.getWidth() == width && found->second.getHeight() == height)
        return found->second;
    return {};
}

DownscaledPictures::~DownscaledPictures()
{
    // Keys still here point to living pixel data, since deletion goes through forget first.
    for (auto& entry : entries)
        entry.first->listeners.remove (this);
}

void DownscaledPictures::imageDataChanged (juce::ImagePixelData* data)
{
    forget (data);
}

void DownscaledPictures::imageDataBeingDeleted (juce::ImagePixelData* data)
{
    forget (data);
}

void DownscaledPictures::forget (juce::ImagePixelData* data)
{
    const std::scoped_lock lock (entriesLock);
    // Unregistering along with the erase lets the next request for this data register afresh.
    data->listeners.remove (this);
    entries.erase (data);
}
