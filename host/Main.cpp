/*
 * Command-line front end that runs one plug-in operation per command and answers mostly in JSON on
 * stdout, with errors on stderr. main() gathers the arguments, runCommand() picks the handler by
 * the first one, and handlers that need a plug-in load it, prepare it, apply settings, process
 * audio and release it, in that order. The handler's return value becomes the exit code: 0 for
 * success, 1 for failure, 2 when no command matched. A batch feeds each line of a file back
 * through the same dispatch.
 */
#include <juce_audio_formats/juce_audio_formats.h>

#include "EditorSession.h"
#include "HostedPlugin.h"
#include "TestMix.h"

namespace
{
constexpr const char* usage =
    "usage:\n"
    "  brisolt-host info <bundle.lv2|bundle.vst3> [--rate HZ] [--block N] [--channels 1|2]\n"
    "  brisolt-host render <bundle> <input.wav> <output.wav> [--realtime [--back-to-back]] [--raw] [--block N]\n"
    "                      [--plugin URI]\n"
    "                      [parameter=value ...] [--at FRAME parameter=value ...]\n"
    "  brisolt-host generate <output.wav> [--rate HZ] [--seconds S]\n"
    "  brisolt-host latency <bundle> [--rate HZ] [--block N] [parameter=value ...]\n"
    "  brisolt-host state <bundle> [--save FILE] [parameter=value ...]\n"
    "  brisolt-host batch <file>   (one command's arguments a line, all run in this process)\n"
    "  brisolt-host editor <bundle> [--rate HZ] [--block N]   (the editor in a window; events on stdout,\n"
    "                      one JSON object a line; stdin lines \"set parameter=value\" or \"state\")\n"
    "A parameter is named by its ID or its name; values are given as the plug-in shows them.\n"
    "--at sets a parameter when the render reaches the input frame, in a block that starts there;\n"
    "--realtime paces the blocks by the clock instead of rendering offline, with --back-to-back it\n"
    "feeds them from an audio thread without pause, as batch hosts do; --raw keeps the\n"
    "plug-in's latency in the output and prints the latency the host was last told; --plugin picks\n"
    "one of the plug-ins an LV2 bundle declares by its URI.\n";

// Relative paths start from the working directory, also for commands read from a batch file; an
// absolute path is taken as it is.
juce::File fileArg (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Returns 1 so that a handler can report and leave in one statement. Writing to stderr keeps
// stdout for results.
int fail (const juce::String& message)
{
    std::cerr << "brisolt-host: " << message << std::endl;
    return 1;
}

// Finds the first occurrence of the name. The fallback applies when the option is absent or is the
// last argument with no value after it.
double option (const juce::StringArray& args, const juce::String& name, double fallback)
{
    const int index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1].getDoubleValue() : fallback;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // JUCE's file output stream adds to an existing file, so the old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created. Until then the unique_ptr keeps it,
    // so a refused format still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now deletes the stream; keeping it here too would delete it twice.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Reads the whole file into memory and replaces sampleRate with the file's own. Files with more
// than two channels are cut to the first two.
bool readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The buffer counts frames in an int, so a longer file is refused before its length is
    // narrowed.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;
    const int channels = juce::jmin (2, (int) reader->numChannels);
    audio.setSize (channels, (int) reader->lengthInSamples);
    sampleRate = reader->sampleRate;
    // The two flags choose the reader's left and right channels; a mono file asks for the left
    // alone.
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels > 1);
}

// Runs offline and describes the plug-in after the render, so that the latency and values shown
// are those after processing.
int info (const juce::StringArray& args)
{
    const double rate = option (args, "--rate", 48000.0);
    const int block = (int) option (args, "--block", 512);
    const int channels = (int) option (args, "--channels", 2);
    juce::String error;
    auto plugin = HostedPlugin::load (fileArg (args[1]), rate, block, error);
    if (plugin == nullptr)
        return fail (error);
    if (! plugin->prepare (channels, rate, block, true))
        return fail ("the plug-in refused " + juce::String (channels) + " channels");

    // Processes a few blocks of a sine so callers can see audio went through.
    juce::AudioBuffer<float> sine (channels, block * 40);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (c, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 997.0f * (float) (i / rate)));
    const auto out = plugin->render (sine);

    auto description = plugin->describe();
    if (auto* object = description.getDynamicObject())
    {
        object->setProperty ("processedSamples", out.getNumSamples());
        // Measures the second half of the first channel, which leaves out whatever settles at the
        // start: with blocks of 512, frames 10240 to 20479 of 20480. The sine's amplitude of 0.25
        // has an RMS of about 0.177, so a plug-in at unity gain shows a value near that.
        object->setProperty ("outputRms", out.getRMSLevel (0, out.getNumSamples() / 2, out.getNumSamples() / 2));
    }
    plugin->instance().releaseResources();
    std::cout << juce::JSON::toString (description) << std::endl;
    return 0;
}

// Applies the settings from index first onwards, stopping at the first that fails; those before it
// stay set. It accepts a command's raw arguments, options included.
bool applyParameters (HostedPlugin& plugin, const juce::StringArray& args, int first, juce::String& error)
{
    for (int i = first; i < args.size(); ++i)
    {
        // An option is skipped together with its value, so in "--rate 48000 gain=6" just the last
        // is a setting. This relies on options of the commands that pass raw arguments taking one
        // value each; render strips its value-less flags before calling.
        if (args[i].startsWith ("--"))
        {
            ++i;
            continue;
        }
        const auto name = args[i].upToFirstOccurrenceOf ("=", false, false);
        const auto value = args[i].fromFirstOccurrenceOf ("=", false, false);
        // Without a "=" the name would be the whole argument, so its presence is checked
        // separately. The split is at the first one: "a=b=c" sets a to "b=c".
        if (name.isEmpty() || ! args[i].contains ("="))
        {
            error = "expected parameter=value, got " + args[i];
            return false;
        }
        if (! plugin.setParameterFromText (name, value, error))
            return false;
    }
    return true;
}

// The render command's options after parsing. The settings apply before the first block, the
// changes when the render reaches their frames.
struct RenderOptions
{
    bool realTime = false;
    bool backToBack = false;
    bool raw = false;
    int block = 512;
    juce::String pluginUri;
    juce::StringArray settings;
    std::vector<ParameterChange> changes;
};

bool parseParameterChange (const juce::String& frame, const juce::String& setting, ParameterChange& change)
{
    // Digits alone rule out negative frames. An empty string also passes containsOnly(), hence the
    // second test. "4800" with "gain=6" gives frame 4800, name "gain" and text "6".
    if (! frame.containsOnly ("0123456789") || frame.isEmpty() || ! setting.contains ("="))
        return false;
    change = { frame.getLargeIntValue(), setting.upToFirstOccurrenceOf ("=", false, false),
               setting.fromFirstOccurrenceOf ("=", false, false) };
    return change.nameOrId.isNotEmpty();
}

// Sorts arguments into options, timed changes and plain settings. A known option whose value is
// missing or unusable, such as "--block 0", matches none of its own branches and is reported as
// unknown, so the general test for "--" has to follow the specific ones.
bool parseRenderOptions (const juce::StringArray& args, int first, RenderOptions& options, juce::String& error)
{
    for (int i = first; i < args.size(); ++i)
    {
        if (args[i] == "--realtime")
            options.realTime = true;
        else if (args[i] == "--back-to-back")
            options.backToBack = true;
        else if (args[i] == "--raw")
            options.raw = true;
        else if (args[i] == "--block" && i + 1 < args.size() && args[i + 1].getIntValue() > 0)
            options.block = args[++i].getIntValue();
        else if (args[i] == "--plugin" && i + 1 < args.size())
            options.pluginUri = args[++i];
        else if (args[i] == "--at" && i + 2 < args.size())
        {
            ParameterChange change;
            if (! parseParameterChange (args[i + 1], args[i + 2], change))
            {
                error = "expected --at FRAME parameter=value, got --at " + args[i + 1] + " " + args[i + 2];
                return false;
            }
            options.changes.push_back (change);
            // Steps over the frame and the setting, which would otherwise be taken up again as
            // plain arguments.
            i += 2;
        }
        else if (args[i].startsWith ("--"))
        {
            error = "unknown render option: " + args[i];
            return false;
        }
        else
            options.settings.add (args[i]);
    }
    return true;
}

int render (const juce::StringArray& args)
{
    // Needs the command, bundle, input and output, in that order; options start at index 4.
    if (args.size() < 4)
        return fail (usage);

    RenderOptions options;
    juce::String error;
    if (! parseRenderOptions (args, 4, options, error))
        return fail (error);

    // The input is read before the plug-in is loaded, since its rate and channel count decide how
    // the plug-in is prepared.
    juce::AudioBuffer<float> input;
    double rate = 48000.0;
    if (! readAudio (fileArg (args[2]), input, rate))
        return fail ("cannot read audio from " + args[2]);

    auto plugin = HostedPlugin::load (fileArg (args[1]), rate, options.block, error, options.pluginUri);
    if (plugin == nullptr)
        return fail (error);
    if (! plugin->prepare (input.getNumChannels(), rate, options.block, ! options.realTime, options.backToBack))
        return fail ("the plug-in refused the file's channel count");

    // Set after preparation, so the values are in place for the first block. The options are gone
    // from this list, which is why it starts at 0.
    if (! applyParameters (*plugin, options.settings, 0, error))
        return fail (error);

    juce::AudioBuffer<float> output;
    if (options.raw)
    {
        // renderRaw() works in place, so it gets a copy that starts as the input.
        output.makeCopyOf (input);
        if (! plugin->renderRaw (output, options.changes, error))
            return fail (error);
        // Hosts learn a new latency through a message.
        pumpMessages (20);
        auto* result = new juce::DynamicObject();
        result->setProperty ("output", fileArg (args[3]).getFullPathName());
        result->setProperty ("reportedLatency", plugin->instance().getLatencySamples());
        std::cout << juce::JSON::toString (juce::var (result), true) << std::endl;
    }
    else if (options.changes.empty())
        output = plugin->render (input);
    else
        return fail ("--at needs --raw: the latency may change during the render");

    plugin->instance().releaseResources();
    if (! writeWav (fileArg (args[3]), output, rate))
        return fail ("cannot write " + args[3]);
    return 0;
}

// Sends an impulse through the plug-in and compares where it comes out with
// the latency the plug-in reports.
int latency (const juce::StringArray& args)
{
    // The measurement runs offline in stereo, whatever the plug-in's usual layout.
    const double rate = option (args, "--rate", 48000.0);
    const int block = (int) option (args, "--block", 512);
    juce::String error;
    auto plugin = HostedPlugin::load (fileArg (args[1]), rate, block, error);
    if (plugin == nullptr)
        return fail (error);
    // A refused layout leaves error empty, while a bad setting fills it; that tells the two causes
    // apart in the message.
    if (! plugin->prepare (2, rate, block, true) || ! applyParameters (*plugin, args, 2, error))
        return fail (error.isEmpty() ? juce::String ("the plug-in refused stereo") : error);

    // A few silent blocks let the plug-in apply the settings and report its latency.
    juce::AudioBuffer<float> silence (2, block * 64);
    silence.clear();
    plugin->renderRaw (silence);
    // Hosts learn a new latency through a message.
    pumpMessages (100);
    // Taken after the messages have run and before the impulse buffer is sized with it.
    const int reported = plugin->instance().getLatencySamples();

    // The odd offset puts the impulse inside a block rather than on its edge: with blocks of 512
    // it sits at frame 1041, which is frame 17 of the third block.
    const int impulseAt = block * 2 + 17;
    // Leaves room for the reported delay and 16 more blocks, so an impulse that arrives later than
    // reported can still be found.
    juce::AudioBuffer<float> impulse (2, impulseAt + reported + block * 16);
    impulse.clear();
    impulse.setSample (0, impulseAt, 0.25f);
    impulse.setSample (1, impulseAt, 0.25f);
    plugin->renderRaw (impulse);

    // Searches the left channel for the largest magnitude, of either sign; among equals the first
    // stays. With the impulse at 1041 and the peak at 1297, the measured latency is 256. Wholly
    // silent output leaves the index at 0, giving a peak of 0 and a measured latency of -1041.
    int peakAt = 0;
    for (int i = 1; i < impulse.getNumSamples(); ++i)
        if (std::abs (impulse.getSample (0, i)) > std::abs (impulse.getSample (0, peakAt)))
            peakAt = i;

    auto* result = new juce::DynamicObject();
    result->setProperty ("reportedLatency", reported);
    result->setProperty ("measuredLatency", peakAt - impulseAt);
    result->setProperty ("peak", impulse.getSample (0, peakAt));
    std::cout << juce::JSON::toString (juce::var (result)) << std::endl;
    plugin->instance().releaseResources();
    return 0;
}

// Lists name, value and text in the plug-in's own parameter order. state() compares two such
// lists, so anything added here becomes part of that comparison.
juce::var parameterValues (HostedPlugin& plugin)
{
    juce::Array<juce::var> values;
    for (auto* parameter : plugin.instance().getParameters())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", parameter->getName (100));
        entry->setProperty ("value", parameter->getValue());
        entry->setProperty ("text", plugin.textOf (*parameter));
        values.add (juce::var (entry));
    }
    return values;
}

// Saves the plug-in's state as a host does with its document, loads it into a fresh instance and
// reports both instances' parameters; exits 1 when they differ.
int state (const juce::StringArray& args)
{
    const double rate = 48000.0;
    const int block = 512;
    juce::String error;
    auto saving = HostedPlugin::load (fileArg (args[1]), rate, block, error);
    if (saving == nullptr)
        return fail (error);
    // Starting at index 2 passes "--save FILE" along as well; applyParameters() steps over it as
    // an option with its value.
    if (! saving->prepare (2, rate, block, true) || ! applyParameters (*saving, args, 2, error))
        return fail (error.isEmpty() ? juce::String ("the plug-in refused stereo") : error);

    // An LV2 plug-in takes the host's values with the next block it runs.
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    saving->renderRaw (silence);

    juce::MemoryBlock saved;
    // Has to follow the silent block above, or an LV2 plug-in would save the values it had before
    // the settings.
    saving->instance().getStateInformation (saved);
    const int saveIndex = args.indexOf ("--save");
    if (saveIndex >= 0 && saveIndex + 1 < args.size() && ! fileArg (args[saveIndex + 1]).replaceWithData (saved.getData(), saved.getSize()))
        return fail ("cannot write " + args[saveIndex + 1]);

    // A second, separate instance with default settings, so that matching values must have come
    // from the saved state. The first one stays alive because its parameters are read for the
    // report.
    auto loading = HostedPlugin::load (fileArg (args[1]), rate, block, error);
    if (loading == nullptr)
        return fail (error);
    if (! loading->prepare (2, rate, block, true))
        return fail ("the plug-in refused stereo");
    loading->instance().setStateInformation (saved.getData(), (int) saved.getSize());

    // Saving again at once shows whether the state survives the round trip byte for byte. That
    // result is reported but does not affect the exit code.
    juce::MemoryBlock savedAgain;
    loading->instance().getStateInformation (savedAgain);

    auto* result = new juce::DynamicObject();
    result->setProperty ("stateBytes", (int) saved.getSize());
    result->setProperty ("saved", parameterValues (*saving));
    result->setProperty ("restored", parameterValues (*loading));
    result->setProperty ("secondSaveIdentical", saved == savedAgain);
    // Compared as JSON text because two juce::var objects are equal only when they are the same
    // object, whatever they contain. The texts match when names, values, labels and their order
    // all do.
    const bool same = juce::JSON::toString (result->getProperty ("saved")) == juce::JSON::toString (result->getProperty ("restored"));
    result->setProperty ("parametersIdentical", same);
    std::cout << juce::JSON::toString (juce::var (result)) << std::endl;
    saving->instance().releaseResources();
    loading->instance().releaseResources();
    return same ? 0 : 1;
}

// Needs no plug-in; the rate given to the generator is also the one written to the file.
int generate (const juce::StringArray& args)
{
    const double rate = option (args, "--rate", 48000.0);
    const double seconds = option (args, "--seconds", 12.0);
    if (! writeWav (fileArg (args[1]), makeTestMix (rate, seconds), rate))
        return fail ("cannot write " + args[1]);
    return 0;
}
int editor (const juce::StringArray& args)
{
    const double rate = option (args, "--rate", 48000.0);
    const int block = (int) option (args, "--block", 512);
    juce::String error;
    auto plugin = HostedPlugin::load (fileArg (args[1]), rate, block, error);
    if (plugin == nullptr)
        return fail (error);
    // Prepared for real time, unlike info, latency and state, so blocks follow the clock and the
    // message loop runs between them.
    if (! plugin->prepare (2, rate, block, false))
        return fail ("the plug-in refused stereo");
    const int result = runEditorSession (*plugin);
    // Comes after the session has ended, when its result is already held as the exit code.
    plugin->instance().releaseResources();
    return result;
}

// Declared ahead because batch() and runCommand() call each other.
int runCommand (const juce::StringArray& args);

// Runs many renders in one process, which saves the plug-in's start-up for each.
int batch (const juce::StringArray& args)
{
    // Lines run in file order, each with a plug-in of its own. A failing line is reported and
    // counted, and the rest still run.
    juce::StringArray lines;
    lines.addLines (fileArg (args[1]).loadFileAsString());
    int failures = 0;
    for (const auto& line : lines)
    {
        juce::StringArray commandArgs;
        // Splits at spaces outside double quotes, so a path with spaces can be one argument. The
        // quotes stay on the token until unquoted() takes them off below; repeated spaces leave
        // empty tokens, which are dropped first.
        commandArgs.addTokens (line, " ", "\"");
        commandArgs.trim();
        commandArgs.removeEmptyStrings();
        for (auto& argument : commandArgs)
            argument = argument.unquoted();
        if (commandArgs.isEmpty())
            continue;
        // A batch inside a batch counts as failed without being run, which keeps a file from
        // calling itself endlessly.
        if (commandArgs[0] == "batch" || runCommand (commandArgs) != 0)
        {
            // Passing the line through JSON::toString() quotes and escapes it, so a line with
            // quotes of its own still prints as valid JSON.
            std::cout << "{\"failed\": " << juce::JSON::toString (line).toStdString() << "}" << std::endl;
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Each command requires a second argument, which is why the handlers use args[1] without a check
// of their own. A new command has to be added here and to the usage text.
int runCommand (const juce::StringArray& args)
{
    if (args.size() >= 2 && args[0] == "batch")
        return batch (args);
    if (args.size() >= 2 && args[0] == "info")
        return info (args);
    if (args.size() >= 2 && args[0] == "render")
        return render (args);
    if (args.size() >= 2 && args[0] == "latency")
        return latency (args);
    if (args.size() >= 2 && args[0] == "state")
        return state (args);
    if (args.size() >= 2 && args[0] == "generate")
        return generate (args);
    if (args.size() >= 2 && args[0] == "editor")
        return editor (args);

    std::cerr << usage;
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's message manager with this thread as the message thread, which pumpMessages()
    // depends on. It must outlive the plug-ins, and does, since they are destroyed before
    // runCommand() returns.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // Skips the program's name, so the command is at index 0, as it is for the lines of a batch
    // file.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return runCommand (args);
}
