/*
 * Encodes an image as PNG by hand, so that it can round the channel values before compression.
 * Rows go from top to bottom: each is turned into bytes, filtered against the unfiltered row above
 * and fed to one zlib stream. That stream then becomes a single IDAT chunk between the header and
 * end chunks. The functions share just the CRC table, so several threads can write different files
 * at once.
 */
#include "PngWriter.h"

#include <array>

namespace
{
// Passing an earlier result as crc continues it over more data, because the inversion at the end
// is undone at the start.
juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    // Built once on first use; C++ makes concurrent first calls wait for it, which matters with
    // parallel encoders.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void writeChunk (juce::OutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    // The length counts the body alone, whereas the CRC also covers the four type letters, so they
    // are joined before hashing.
    out.writeIntBigEndian ((int) body.getSize());
    juce::MemoryBlock typed (type, 4);
    typed.append (body.getData(), body.getSize());
    out.write (typed.getData(), typed.getSize());
    out.writeIntBigEndian ((int) crc32 (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
}

juce::uint8 quantise (int value, int step)
{
    // Exactly 0 and 255 are kept, and other values are held to 1 to 254, so a faint pixel never
    // turns fully clear or a nearly solid one fully opaque. With step 4, 130 becomes 132, 1 rounds
    // to 0 but is raised to 1, and 254 rounds to 256 but is lowered to 254. The step must not be
    // zero.
    if (value <= 0 || value >= 255)
        return (juce::uint8) juce::jlimit (0, 255, value);
    return (juce::uint8) juce::jlimit (1, 254, ((value + step / 2) / step) * step);
}

// Unpremultiplied RGBA (or RGB) bytes of one row.
std::vector<juce::uint8> rowBytes (const juce::Image::BitmapData& pixels, int y, bool alpha, int step)
{
    std::vector<juce::uint8> row;
    row.reserve ((size_t) pixels.width * 4);
    for (int x = 0; x < pixels.width; ++x)
    {
        const auto c = pixels.getPixelColour (x, y);
        const auto a = alpha ? quantise (c.getAlpha(), step) : (juce::uint8) 255;
        // Colour under zero coverage cannot be seen, and runs of zero bytes compress well.
        const bool clear = a == 0;
        row.push_back (clear ? 0 : quantise (c.getRed(), step));
        row.push_back (clear ? 0 : quantise (c.getGreen(), step));
        row.push_back (clear ? 0 : quantise (c.getBlue(), step));
        if (alpha)
            row.push_back (a);
    }
    return row;
}

int paeth (int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    // The tie order left, above, upper left is fixed by PNG; a decoder must pick the same
    // neighbour. With a 100, b 110 and c 105, p is 105 and c wins.
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

int predict (int type, int a, int b, int c)
{
    switch (type)
    {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: return paeth (a, b, c);
        default: return 0;
    }
}

// Filters a row with the PNG filter whose residuals are smallest; out receives the type byte first.
void filterRow (const std::vector<juce::uint8>& row, const std::vector<juce::uint8>& above, int bpp,
                std::vector<juce::uint8>& out)
{
    const auto residualAt = [&] (int type, size_t i)
    {
        // Left neighbours are one whole pixel back, so that red is compared with red. Before the
        // first pixel they count as zero. The subtraction wraps modulo 256, which decoders undo.
        const int a = i >= (size_t) bpp ? row[i - (size_t) bpp] : 0;
        const int c = i >= (size_t) bpp ? above[i - (size_t) bpp] : 0;
        return (juce::uint8) (row[i] - predict (type, a, above[i], c));
    };

    int bestType = 0;
    long bestCost = -1;
    for (int type = 0; type < 5; ++type)
    {
        long cost = 0;
        // Stops early once a filter can no longer win. An equal cost does not replace the earlier
        // filter.
        for (size_t i = 0; i < row.size() && (bestCost < 0 || cost < bestCost); ++i)
        {
            const auto residual = residualAt (type, i);
            // A residual counts by its distance from zero in either direction, so 250 costs 6, as
            // does 6.
            cost += residual < 128 ? residual : 256 - residual;
        }
        if (bestCost < 0 || cost < bestCost)
        {
            bestCost = cost;
            bestType = type;
        }
    }

    out.resize (row.size() + 1);
    out[0] = (juce::uint8) bestType;
    for (size_t i = 0; i < row.size(); ++i)
        out[i + 1] = residualAt (bestType, i);
}
} // namespace

bool PngWriter::write (const juce::Image& image, const juce::File& file, int quantisationStep)
{
    const bool alpha = image.hasAlphaChannel();
    const int bpp = alpha ? 4 : 3;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream sink (compressed, false);
        juce::GZIPCompressorOutputStream zlib (sink, 6);
        // PNG defines the row above the first one as all zeros.
        std::vector<juce::uint8> above ((size_t) image.getWidth() * (size_t) bpp, 0);
        std::vector<juce::uint8> filtered;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            auto row = rowBytes (pixels, y, alpha, quantisationStep);
            filterRow (row, above, bpp, filtered);
            zlib.write (filtered.data(), filtered.size());
            above = std::move (row);
        }
        // Ends the zlib stream. The scope then closes the sink, so the block has its final size
        // before it is written out.
        zlib.flush();
    }

    juce::MemoryOutputStream header;
    header.writeIntBigEndian (image.getWidth());
    header.writeIntBigEndian (image.getHeight());
    // Eight bits a channel, colour type 6 for RGBA or 2 for RGB, then the standard compression and
    // filter methods and no interlacing. With width and height, the body is 13 bytes.
    const juce::uint8 format[] = { 8, (juce::uint8) (alpha ? 6 : 2), 0, 0, 0 };
    header.write (format, sizeof (format));

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));
    writeChunk (out, "IHDR", header.getMemoryBlock());
    writeChunk (out, "IDAT", compressed);
    writeChunk (out, "IEND", {});
    // Buffered bytes must reach the file before the status is read, or a late write error would be
    // missed.
    out.flush();
    return ! out.getStatus().failed();
}
