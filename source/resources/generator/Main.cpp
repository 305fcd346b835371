// Draws the plug-in's artwork at build time, or an overview sheet of what it drew.

#include <atomic>
#include <iostream>

#include "ArtCatalogue.h"
#include "ContactSheet.h"
#include "EmblemArt.h"
#include "PngWriter.h"

namespace
{
// Channel rounding of the embedded images: 64 levels of each channel and of coverage.
constexpr int quantisationStep = 4;
// Number of pictures that can be compressed at once; drawing itself does not use these threads.
constexpr int encoderThreads = 4;

// Saves the contact sheet with JUCE's own encoder, so its channels are not rounded the way the
// artwork is. The old file goes first because FileOutputStream appends to an existing file, which
// would leave the old picture in front.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int generate (const juce::File& outDir, const ArtFonts& fonts)
{
    // Checked before the folder is created, so a bad font path leaves the disk untouched.
    if (fonts.captionBold == nullptr || fonts.captionHeavy == nullptr || fonts.plain == nullptr)
    {
        std::cerr << "artwork: a font file could not be read\n";
        return 1;
    }

    outDir.createDirectory();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::atomic<bool> failed { false };
    juce::Array<juce::File> written;

    {
        // Drawing stays on this thread (fonts are shared); compressing the finished pictures,
        // the slow part, runs beside it.
        juce::ThreadPool encoders (encoderThreads);
        for (const auto& entry : ArtCatalogue::all())
        {
            // The software image type keeps the pixels in ordinary memory, which lets the encoder
            // threads read them. An opaque entry gets no alpha channel, and PngWriter then stores
            // three bytes a pixel instead of four.
            juce::Image image (entry.opaque ? juce::Image::RGB : juce::Image::ARGB, entry.width, entry.height, true,
                               juce::SoftwareImageType());
            entry.paint (image, fonts);
            const auto file = outDir.getChildFile (entry.fileName);
            written.add (file);
            // Copying a juce::Image shares its pixels, so the capture is cheap and keeps the
            // picture alive after the loop moves on. The flag is captured by reference and must
            // outlive the pool, hence its declaration outside this block.
            std::function<juce::ThreadPoolJob::JobStatus()> encode = [image, file, &failed]
            {
                if (! PngWriter::write (image, file, quantisationStep))
                {
                    std::cerr << "artwork: cannot write " << file.getFullPathName() << "\n";
                    // One failure does not stop the others: the remaining pictures are still
                    // written and the exit code reports it at the end.
                    failed = true;
                }
                return juce::ThreadPoolJob::jobHasFinished;
            };
            encoders.addJob (std::move (encode));
        }
        // Destroying the pool would discard jobs still in the queue, so wait until none is queued
        // or running.
        while (encoders.getNumJobs() > 0)
            juce::Thread::sleep (5);
    }
    if (failed)
        return 1;

    juce::int64 bytes = 0;
    // Sizes are read only now, when the encoders have finished writing.
    for (const auto& file : written)
        bytes += file.getSize();

    const auto svg = outDir.getChildFile ("glimmet_fallback.svg");
    if (! svg.replaceWithText (EmblemArt::fallbackSvg (408, 367)))
        return 1;

    std::cout << "artwork: " << juce::String (bytes / 1024) << " KiB of PNG in "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) << " s\n";
    return 0;
}

int contactSheet (const juce::File& inDir, const juce::File& outFile, const juce::File& fontFile)
{
    auto images = inDir.findChildFiles (juce::File::findFiles, false, "*.png");
    // Directory order is not defined, so sorting keeps the sheet's layout the same from run to
    // run.
    images.sort();
    if (images.isEmpty())
    {
        std::cerr << "contact sheet: no images in " << inDir.getFullPathName() << "\n";
        return 1;
    }
    // The sheet needs just one font for its labels, so the same file fills all three slots.
    const auto fonts = ArtFonts::loadFrom (fontFile, fontFile, fontFile);
    return writePng (ContactSheet::render (images, fonts.plain), outFile) ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::StringArray args (argv + 1, argc - 1);
    // Index 0 is the command word, so paths start at 1. Relative paths resolve against the working
    // directory and absolute ones are kept as given.
    const auto file = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (args[i]); };

    if (args.size() == 5 && args[0] == "generate")
        return generate (file (1), ArtFonts::loadFrom (file (2), file (3), file (4)));
    if (args.size() == 4 && args[0] == "contact-sheet")
        return contactSheet (file (1), file (2), file (3));

    std::cerr << "usage: BrisoltArtwork generate OUT_DIR RETHINK_EXTRABOLD RETHINK_BOLD INTER_REGULAR\n"
                 "       BrisoltArtwork contact-sheet IMAGE_DIR OUT.png LABEL_FONT\n";
    // Exit code 2 marks a wrong command line, while 1 means the work itself failed.
    return 2;
}
