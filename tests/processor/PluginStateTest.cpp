/*
 * Checks how the processor saves and restores its state block and how it captures and switches its
 * two snapshots of settings. The restore tests hand a block to a fresh processor and look at
 * parameter values, at stateJustLoaded and at truePeakMaxDb, which a restore resets to -100. A
 * refused block must leave all three alone; an applied one must raise the flag, which the next
 * processed block clears. Damaged blocks are made from valid XML by text or byte edits and listed
 * in a table. The last tests cover the snapshots, which carry normalised values without match
 * gain.
 */
#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "StateTestSupport.h"
#include "presets/PresetTestEnvironment.h"

namespace
{
// A distinct value per parameter, one its own range can hold.
void setDistinctValues (VorlaneAudioProcessor& processor)
{
    int i = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Multiplying by 7 modulo 10 walks through 1, 8, 5, 2, 9 and so on, each over 11:
        // neighbours differ, and neither end of the range, 0 or 1, occurs before the snap below.
        const auto wanted = (float) ((i++ * 7) % 10 + 1) / 11.0f;
        // Going to the plain value and back snaps it to a step the parameter can hold; without
        // that the value read after a restore could differ from the one set here.
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (wanted)));
    }
}

// Used after refused and applied blocks alike. The processor is not run itself: its state is saved
// and restored into a second one, which then plays a sine, so the values must also survive another
// save.
void expectWorkingWithSensibleValues (VorlaneAudioProcessor& processor, const juce::String& label)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
            << label << ": " << parameter->getName (100) << " = " << value;
    }
    ProcessorDriver driver;
    VorlaneAudioProcessor& hosted = driver.processor;
    restore (hosted, savedState (processor));
    auto audio = driver.sine (4096, 997.0, 0.5f);
    driver.process (audio);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int s = 0; s < audio.getNumSamples(); ++s)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, s))) << label;
}
} // namespace

TEST (PluginState, SavedBlockIsMagicLengthOneLineOfXmlAndATerminatingZero)
{
    VorlaneAudioProcessor processor;
    const auto block = savedState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Eight header bytes and the closing zero make nine; below that the unsigned subtraction would
    // wrap and the reads could leave the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlOf (block);
    EXPECT_TRUE (xml.startsWith ("<?xml"));
    EXPECT_TRUE (xml.endsWith ("</ostrelAPVTS>"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));

    const auto root = juce::parseXML (xml);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("pluginVersion"), "1.0.1");
    EXPECT_EQ (root->getIntAttribute ("pluginVersionCode"), 65537);
    EXPECT_EQ (root->getStringAttribute ("maxOversamplingOfflineOn"), "0");
    EXPECT_EQ (root->getNumChildElements(), 20);
}

TEST (PluginState, SaveRestoreSaveGivesTheSameBytesAndEverythingBack)
{
    PresetTestEnvironment folders;
    const auto presetFile = folders.makeUserFolder().getChildFile ("Loud Master.xml");

    VorlaneAudioProcessor original;
    setDistinctValues (original);
    original.apvts.state.setProperty ("presetName", "Loud Master", nullptr);
    original.apvts.state.setProperty ("presetFullPath", presetFile.getFullPathName(), nullptr);
    original.apvts.state.setProperty ("Author", "Mira", nullptr);
    original.apvts.state.setProperty ("unitBaseAltActive", true, nullptr);
    original.maxOversamplingOffline = true;
    const auto first = savedState (original);

    ProcessorDriver driver;
    auto& restored = driver.processor;
    // Differs from the reset value, so the -100 expected below can only come from the restore.
    restored.truePeakMaxDb = -3.0f;
    restore (restored, first);

    EXPECT_EQ (normalisedValues (restored), normalisedValues (original));
    EXPECT_EQ (restored.apvts.state["presetName"].toString(), "Loud Master");
    EXPECT_EQ (restored.apvts.state["presetFullPath"].toString(), presetFile.getFullPathName());
    EXPECT_EQ (restored.apvts.state["Author"].toString(), "Mira");
    EXPECT_TRUE ((bool) restored.apvts.state["unitBaseAltActive"]);
    EXPECT_TRUE (restored.maxOversamplingOffline.load());
    EXPECT_EQ (restored.apvts.state.getType().toString(), "ostrelAPVTS");
    EXPECT_EQ (restored.truePeakMaxDb.load(), -100.0f);

    const auto second = savedState (restored);
    EXPECT_EQ (xmlOf (second), xmlOf (first));
    EXPECT_TRUE (second == first);

    // The next block applies the restored mode's tuning values.
    EXPECT_TRUE (restored.stateJustLoaded.load());
    auto audio = driver.silence (512);
    driver.process (audio);
    EXPECT_FALSE (restored.stateJustLoaded.load());
    EXPECT_EQ ((int) restored.lastAppliedMode.load(), restored.currentModeIndex());
}

namespace
{
enum class Outcome
{
    ignored,
    applied
};

// One damaged or unusual block: the builder gets the valid XML, in which threshold is 6 and
// release 7. With the target at 4 and 5, a result of 6 or 7 shows a restored value, 4 or 5 a kept
// one, and 0 for threshold or 2 for release the default.
struct RestoreCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::String& validXml)> block;
    // An applied block may still have single values refused: "nan" for threshold leaves it at 4
    // while release becomes 7. A value that is present but unusable keeps the current setting,
    // whereas one that is absent gives the default.
    Outcome outcome;
    // Plain values expected afterwards; the target starts with threshold 4 and release 5.
    std::vector<std::pair<const char*, float>> expected;
};

juce::String withValue (const juce::String& xml, const juce::String& id, const juce::String& value)
{
    // The search depends on the saved form, id directly followed by value. The parameter has to be
    // present: a failed indexOf gives -1, which the addition would turn into an ordinary position.
    const auto tag = "<PARAM id=\"" + id + "\" value=\"";
    const auto start = xml.indexOf (tag) + tag.length();
    const auto end = xml.indexOf (start, "\"");
    // With threshold and nan, value="6.0" becomes value="nan"; the closing quote at end is kept.
    return xml.substring (0, start) + value + xml.substring (end);
}

juce::String withoutParameter (const juce::String& xml, const juce::String& id)
{
    const auto start = xml.indexOf ("<PARAM id=\"" + id + "\"");
    // Two more than the index of "/>", so the closing characters go with the element, which must
    // be self-closing.
    const auto end = xml.indexOf (start, "/>") + 2;
    return xml.substring (0, start) + xml.substring (end);
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    // Copies one byte from the address of the int, which on a little-endian machine is the low
    // byte.
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

// Overwrites bytes and leaves the size as it is. The block comes in by value, so the caller's own
// is untouched; offset plus the number of values must not pass its end.
juce::MemoryBlock withBytesAt (juce::MemoryBlock block, int offset, std::initializer_list<int> values)
{
    for (auto v : values)
        static_cast<juce::uint8*> (block.getData())[offset++] = (juce::uint8) v;
    return block;
}

juce::MemoryBlock randomBytes (int size, juce::int64 seed, bool withMagic)
{
    juce::Random random (seed);
    juce::MemoryBlock block ((size_t) size);
    random.fillBitsRandomly (block.getData(), block.getSize());
    // With the magic in place the header check passes, and the random length and text behind it
    // are what the restore has to refuse.
    if (withMagic && size >= 4)
        block.copyFrom ("VC2!", 0, 4);
    return block;
}

// Built once, on the first call. An entry marked ignored expects no change at all. The stated
// length acts as an upper limit, since one far beyond the data still restores, while zero or a
// negative one is refused.
const std::vector<RestoreCase>& restoreCases()
{
    using M = juce::MemoryBlock;
    using S = const juce::String&;
    // Positions passed to withBytesAt are 8 for the header plus an index into the text, which
    // works while the text before it is ASCII. In the tag case + 2 skips "<P", so the two bytes
    // replace "AR"; in the id case + 1 skips the quote and three bytes replace "rel". The magic
    // 0x21324356 is stored low byte first as V, C, 2, !, and 0x21324357 alters just the first
    // letter. The oversized text gains 1100000 spaces before each of 20 PARAM tags, about 22
    // million characters.
    static const std::vector<RestoreCase> cases {
        { "empty", [] (S) { return M(); }, Outcome::ignored, {} },
        { "header only", [] (S) { return bytes ({ 'V', 'C', '2', '!', 4, 0, 0, 0 }); }, Outcome::ignored, {} },
        { "wrong magic", [] (S x) { return stateBlock (0x21324357, (int) x.getNumBytesAsUTF8(), x); }, Outcome::ignored, {} },
        { "length 0", [] (S x) { return stateBlock (0x21324356, 0, x); }, Outcome::ignored, {} },
        { "negative length", [] (S x) { return stateBlock (0x21324356, -5, x); }, Outcome::ignored, {} },
        { "length beyond the data", [] (S x) { return stateBlock (0x21324356, 0x7fffffff, x); }, Outcome::applied,
          { { "threshold", 6.0f } } },
        { "truncated", [] (S x) { auto b = stateBlock (x); b.setSize (b.getSize() / 2); return b; }, Outcome::ignored, {} },
        { "broken XML", [] (S x) { return stateBlock (x.replace ("/>", ">")); }, Outcome::ignored, {} },
        { "not UTF-8", [] (S x) { auto b = stateBlock (x); static_cast<char*> (b.getData())[60] = (char) 0xff; return b; },
          Outcome::ignored, {} },
        { "overlong UTF-8 in a tag", [] (S x) { return withBytesAt (stateBlock (x), 8 + x.indexOf ("<PARAM id=\"width\"") + 2, { 0xc0, 0xad }); },
          Outcome::ignored, {} },
        { "UTF-16 surrogate in an id", [] (S x) { return withBytesAt (stateBlock (x), 8 + x.indexOf ("\"release\"") + 1, { 0xed, 0xa0, 0x80 }); },
          Outcome::ignored, {} },
        { "wrong root tag", [] (S x) { return stateBlock (x.replace ("ostrelAPVTS", "otherAPVTS")); }, Outcome::ignored, {} },
        { "root tag in other letter case", [] (S x) { return stateBlock (x.replace ("ostrelAPVTS", "OSTRELapvts")); },
          Outcome::applied, { { "threshold", 6.0f } } },
        { "document type declaration",
          [] (S x) { return stateBlock (x.replace ("?>", "?><!DOCTYPE ostrelAPVTS [<!ENTITY e \"6\">]>")); },
          Outcome::ignored, {} },
        { "processing instruction before text inside the root",
          [] (S x) { return stateBlock (x.replace ("<PARAM id=\"width\"", "<?x?>text<PARAM id=\"width\"")); }, Outcome::ignored, {} },
        { "oversized", [] (S x) { return stateBlock (x.replace ("<PARAM", juce::String::repeatedString (" ", 1100000) + "<PARAM")); },
          Outcome::ignored, {} },
        { "nan", [] (S x) { return stateBlock (withValue (x, "threshold", "nan")); }, Outcome::applied,
          { { "threshold", 4.0f }, { "release", 7.0f } } },
        { "inf", [] (S x) { return stateBlock (withValue (x, "threshold", "inf")); }, Outcome::applied,
          { { "threshold", 4.0f }, { "release", 7.0f } } },
        { "-inf", [] (S x) { return stateBlock (withValue (x, "threshold", "-inf")); }, Outcome::applied,
          { { "threshold", 4.0f } } },
        { "overflowing float", [] (S x) { return stateBlock (withValue (x, "threshold", "1e39")); }, Outcome::applied,
          { { "threshold", 4.0f } } },
        { "not a number", [] (S x) { return stateBlock (withValue (x, "threshold", "6dB")); }, Outcome::applied,
          { { "threshold", 4.0f } } },
        { "empty value", [] (S x) { return stateBlock (withValue (x, "threshold", "")); }, Outcome::applied,
          { { "threshold", 4.0f } } },
        { "value given twice, the first not a number",
          [] (S x) { return stateBlock (x.replace ("id=\"threshold\" value=\"", "id=\"threshold\" value=\"nan\" value=\"")); },
          Outcome::applied, { { "threshold", 4.0f }, { "release", 7.0f } } },
        { "value as encoded binary",
          [] (S x) { return stateBlock (x.replace ("id=\"threshold\" value=\"6.0\"", "id=\"threshold\" base64:value=\"" + juce::MemoryBlock ("\0\0\xc0\x7f", 4).toBase64Encoding() + "\"")); },
          Outcome::applied, { { "threshold", 0.0f }, { "release", 7.0f } } },
        { "above the range", [] (S x) { return stateBlock (withValue (x, "release", "40")); }, Outcome::applied,
          { { "release", 10.0f }, { "threshold", 6.0f } } },
        { "below the range", [] (S x) { return stateBlock (withValue (x, "release", "-1e30")); }, Outcome::applied,
          { { "release", 0.0f } } },
        { "unknown parameter",
          [] (S x) { return stateBlock (x.replace ("</ostrelAPVTS>", "<PARAM id=\"shine\" value=\"nan\"/></ostrelAPVTS>")); },
          Outcome::applied, { { "threshold", 6.0f } } },
        // The framework gives a parameter the document does not name its default value.
        { "missing parameter", [] (S x) { return stateBlock (withoutParameter (x, "threshold")); }, Outcome::applied,
          { { "threshold", 0.0f }, { "release", 7.0f } } },
        { "no parameters at all", [] (S) { return stateBlock ("<?xml version=\"1.0\"?><ostrelAPVTS/>"); }, Outcome::applied,
          { { "threshold", 0.0f }, { "release", 2.0f } } },
        // The parser would read "&1 ... ;" as one entity and take the next element's attributes as the root's.
        { "an ampersand that opens no entity in a root attribute",
          [] (S x) { return stateBlock (x.replace ("<ostrelAPVTS ", "<ostrelAPVTS presetName=\"A&1\" ").replace ("id=\"balance\"", "id=\"bala;ce\" v=\"0\"")); },
          Outcome::ignored, {} },
        { "escaped characters in a root attribute",
          [] (S x) { return stateBlock (x.replace ("<ostrelAPVTS ", "<ostrelAPVTS presetName=\"A&amp;B &#x263A; &lt;\" ")); },
          Outcome::applied, { { "threshold", 6.0f } } },
        { "random bytes", [] (S) { return randomBytes (3000, 11, false); }, Outcome::ignored, {} },
        { "random bytes after the magic", [] (S) { return randomBytes (3000, 12, true); }, Outcome::ignored, {} },
    };
    return cases;
}
} // namespace

TEST (PluginState, HostileAndDamagedBlocksAreIgnoredOrRestoredSafely)
{
    VorlaneAudioProcessor source;
    setPlain (source, "threshold", 6.0f);
    setPlain (source, "release", 7.0f);
    const auto validXml = xmlOf (savedState (source));

    for (const auto& hostile : restoreCases())
    {
        // A new target per case, so nothing left by one block can influence the next.
        VorlaneAudioProcessor target;
        setPlain (target, "threshold", 4.0f);
        setPlain (target, "release", 5.0f);
        target.truePeakMaxDb = -3.0f;
        const auto before = normalisedValues (target);

        restore (target, hostile.block (validXml));

        if (hostile.outcome == Outcome::ignored)
        {
            EXPECT_EQ (normalisedValues (target), before) << hostile.name;
            EXPECT_FALSE (target.stateJustLoaded.load()) << hostile.name;
            EXPECT_EQ (target.truePeakMaxDb.load(), -3.0f) << hostile.name << ": no readout reset";
        }
        else
        {
            EXPECT_TRUE (target.stateJustLoaded.load()) << hostile.name;
            EXPECT_EQ (target.truePeakMaxDb.load(), -100.0f) << hostile.name;
        }
        for (const auto& [id, value] : hostile.expected)
            EXPECT_FLOAT_EQ (plainValue (target, id), value) << hostile.name << ": " << id;
        expectWorkingWithSensibleValues (target, hostile.name);
    }
}

TEST (PluginState, NullDataIsIgnored)
{
    VorlaneAudioProcessor processor;
    const auto before = normalisedValues (processor);
    // The size of 100 claims data, so the null pointer alone has to stop the read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (normalisedValues (processor), before);
}

TEST (PluginState, OfflineOversamplingAttributeSetsClearsOrKeepsTheFlag)
{
    struct Case
    {
        const char* attribute;
        bool before;
        bool after;
    };
    // Where the attribute is given, before is the opposite of after, so a restore that ignored it
    // would fail. The entry "  1" shows that leading spaces are skipped, an empty value clears the
    // flag, and nullptr leaves the attribute out, in which case the flag keeps its value, tried
    // both ways.
    const Case cases[] { { "1", false, true },     { "true", false, true }, { "Yes", false, true },
                         { "  1", false, true },   { "0", true, false },    { "false", true, false },
                         { "no", true, false },    { "", true, false },     { nullptr, true, true },
                         { nullptr, false, false } };
    for (const auto& c : cases)
    {
        const juce::String attribute = c.attribute != nullptr
                                           ? " maxOversamplingOfflineOn=\"" + juce::String (c.attribute) + "\""
                                           : juce::String();
        VorlaneAudioProcessor processor;
        processor.maxOversamplingOffline = c.before;
        restore (processor, stateBlock ("<?xml version=\"1.0\"?><ostrelAPVTS" + attribute + "/>"));
        EXPECT_EQ (processor.maxOversamplingOffline.load(), c.after) << (c.attribute ? c.attribute : "(absent)");
    }
}

TEST (PluginState, EarlyBetaVersionNeverEntersTheState)
{
    VorlaneAudioProcessor processor;
    restore (processor, stateBlock ("<?xml version=\"1.0\"?><ostrelAPVTS earlyBetaVersion=\"3\" Author=\"Ines\"/>"));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("earlyBetaVersion"));
    // The author arrives, which shows that the block was applied and the property above was
    // dropped singly.
    EXPECT_EQ (processor.apvts.state["Author"].toString(), "Ines");
}

TEST (PluginState, OnlyTheFirstOfEachAttributeTheStateKnowsReachesIt)
{
    VorlaneAudioProcessor processor;
    // Each odd part has a job: shine is unknown, the second Author repeats, base64:presetName is
    // an encoded form, presetName uses single quotes and spaces around =, and the > in
    // unitBaseAltActive must not end the tag. The threshold element carries an unknown attribute,
    // a second value and a nested PARAM.
    restore (processor, stateBlock ("<?xml version=\"1.0\"?><!-- saved --><ostrelAPVTS shine=\"1\" Author=\"Ines\" Author=\"Eve\""
                                    " base64:presetName=\"" + juce::MemoryBlock ("Other", 5).toBase64Encoding() + "\""
                                    " presetName = 'Warm &amp; Wide' unitBaseAltActive=\"a > b\">"
                                    "<PARAM id=\"threshold\" value=\"6\" extra=\"1\" value=\"7\"><PARAM id=\"release\" value=\"nan\"/></PARAM>"
                                    "</ostrelAPVTS>"));

    const auto& state = processor.apvts.state;
    EXPECT_EQ (state.getNumProperties(), 3);
    EXPECT_EQ (state["Author"].toString(), "Ines");
    EXPECT_EQ (state["presetName"].toString(), "Warm & Wide");
    EXPECT_EQ (state["unitBaseAltActive"].toString(), "a > b");
    const auto threshold = state.getChildWithProperty ("id", "threshold");
    // Leaves id and the first value: extra and the second value, 7, are gone, and so is the nested
    // element.
    EXPECT_EQ (threshold.getNumProperties(), 2);
    EXPECT_EQ (threshold.getNumChildren(), 0);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), 6.0f);
}

TEST (PluginState, ABlockOfTensOfThousandsOfRootAttributesRestoresWithTheKnownOnes)
{
    juce::MemoryOutputStream attributes;
    // i % 30000 yields the names a0 to a29999 twice over, 60000 attributes of which half repeat.
    // Author comes after them all, so the reader has to get through the lot to find it.
    for (int i = 0; i < 60000; ++i)
        attributes << " a" << (i % 30000) << "=\"" << i << "\"";
    VorlaneAudioProcessor processor;
    restore (processor, stateBlock ("<?xml version=\"1.0\"?><ostrelAPVTS" + attributes.toString()
                                    + " Author=\"Ines\"><PARAM id=\"threshold\" value=\"6\"/></ostrelAPVTS>"));

    EXPECT_TRUE (processor.stateJustLoaded.load());
    EXPECT_EQ (processor.apvts.state.getNumProperties(), 1);
    EXPECT_EQ (processor.apvts.state["Author"].toString(), "Ines");
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), 6.0f);
}

TEST (PluginState, PresetPathIsKeptOnlyForAFileDirectlyInAPresetFolder)
{
    PresetTestEnvironment folders;
    const auto user = folders.makeUserFolder();
    const auto category = folders.makeFactoryCategory ("Brisolt/Curated");
    const auto elsewhere = folders.homeFolder().getChildFile ("elsewhere.xml");

    // The second member says whether the path survives. Kept are files whose parent is itself a
    // preset folder; dropped are paths outside, paths with . or .. in them, even where they lead
    // back inside, a file one folder deeper, the folder itself, and a relative or empty path.
    const std::pair<juce::String, bool> cases[] {
        { user.getChildFile ("Mine.xml").getFullPathName(), true },
        { category.getChildFile ("Fresh Start.xml").getFullPathName(), true },
        { elsewhere.getFullPathName(), false },
        { "/etc/passwd", false },
        { user.getFullPathName() + "/../../../../elsewhere.xml", false },
        { user.getFullPathName() + "/..", false },
        { user.getFullPathName() + "/./Mine.xml", false },
        { user.getChildFile ("Sub").getChildFile ("Mine.xml").getFullPathName(), false },
        { user.getFullPathName(), false },
        { "Mine.xml", false },
        { "", false },
    };
    for (const auto& [path, kept] : cases)
    {
        VorlaneAudioProcessor processor;
        juce::XmlElement root ("ostrelAPVTS");
        root.setAttribute ("presetFullPath", path);
        root.setAttribute ("presetName", "Mine");
        restore (processor, stateBlock (root.toString (juce::XmlElement::TextFormat().singleLine())));
        EXPECT_EQ (processor.apvts.state.hasProperty ("presetFullPath"), kept) << path;
        // Dropping the path must not cost the other properties of the same block.
        EXPECT_EQ (processor.apvts.state["presetName"].toString(), "Mine") << path;
    }

    // Forms the value tree reads differently from the XML: a repeated attribute, an encoded one.
    const auto inside = user.getChildFile ("Mine.xml").getFullPathName();
    // The first entry puts a path outside the folders before one that would be kept; since the
    // first of two counts, the second may not take its place.
    const juce::String disguised[] { "presetFullPath=\"/etc/passwd\" presetFullPath=\"" + inside + "\"",
                                     "base64:presetFullPath=\"" + juce::MemoryBlock ("/etc/passwd", 11).toBase64Encoding() + "\"" };
    for (const auto& attributes : disguised)
    {
        VorlaneAudioProcessor processor;
        restore (processor, stateBlock ("<?xml version=\"1.0\"?><ostrelAPVTS " + attributes + "/>"));
        // Without this a block refused outright would pass the check below.
        EXPECT_TRUE (processor.stateJustLoaded.load()) << attributes;
        EXPECT_FALSE (processor.apvts.state.hasProperty ("presetFullPath")) << attributes;
    }
}

TEST (ABSnapshots, CaptureHoldsEveryParameterButMatchGain)
{
    VorlaneAudioProcessor processor;
    VorlaneAudioProcessor::ABSnapshot snapshot;
    // Not a parameter; it has to vanish, which shows that a capture replaces the map instead of
    // adding to it.
    snapshot.values["stale"] = 0.5f;
    processor.captureABSnapshot (snapshot);

    EXPECT_TRUE (snapshot.valid);
    EXPECT_EQ (snapshot.values.size(), 19u);
    EXPECT_EQ (snapshot.values.count ("matchGainButton"), 0u);
    EXPECT_EQ (snapshot.values.count ("stale"), 0u);
    EXPECT_FLOAT_EQ (snapshot.values.at ("release"), processor.apvts.getParameter ("release")->getValue());
    EXPECT_FALSE (processor.abSnapshots[0].valid);
    EXPECT_FALSE (processor.abSnapshots[1].valid);
}

namespace
{
// Collects the indices of changed parameters in a set, so repeated notifications for one parameter
// count once and count() gives 0 or 1.
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::set<int> changed;
};

int indexOf (VorlaneAudioProcessor& processor, const char* id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (ABSnapshots, SwitchingComparesTwoSettingsAndLeavesMatchGainAlone)
{
    VorlaneAudioProcessor processor;
    setPlain (processor, "threshold", 3.0f);
    // On while the first snapshot is taken and off before the second switch, so a snapshot that
    // carried it would turn it back on below.
    setPlain (processor, "matchGainButton", 1.0f);

    // First switch: slot 1 is empty, so the current values stay; they are kept in slot 0.
    processor.switchABSnapshot (false);
    EXPECT_EQ (processor.abCurrentSlot.load(), 0);
    EXPECT_TRUE (processor.abSnapshots[0].valid);
    EXPECT_FALSE (processor.abSnapshots[1].valid);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), 3.0f);

    setPlain (processor, "threshold", 6.0f);
    setPlain (processor, "matchGainButton", 0.0f);
    ChangeCounter counter;
    // Listening covers the switch alone: the setPlain calls stand outside, so their notifications
    // are not recorded. The counter is a local object and has to be removed before it goes out of
    // scope.
    processor.addListener (&counter);
    processor.switchABSnapshot (false);
    processor.removeListener (&counter);
    EXPECT_EQ (processor.abCurrentSlot.load(), 1);
    // Back to the 3 stored by the first switch; the edited 6 is stored in turn and returns with
    // the third switch.
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), 3.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "matchGainButton"), 0.0f);
    EXPECT_EQ (counter.changed.count (indexOf (processor, "threshold")), 1u);
    EXPECT_EQ (counter.changed.count (indexOf (processor, "matchGainButton")), 0u);

    setPlain (processor, "matchGainButton", 1.0f);
    processor.switchABSnapshot (false);
    EXPECT_EQ (processor.abCurrentSlot.load(), 0);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), 6.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "matchGainButton"), 1.0f);
}

TEST (ABSnapshots, SwitchWithCommandKeepsTheEditedValuesInBothSlots)
{
    VorlaneAudioProcessor processor;
    // Stores the starting value of release, so a plain switch after the edit would bring that back
    // instead of 8.
    processor.switchABSnapshot (false);
    setPlain (processor, "release", 8.0f);

    // With true the edited 8 goes into both slots, so neither this switch nor the plain one after
    // it changes release.
    processor.switchABSnapshot (true);
    EXPECT_EQ (processor.abCurrentSlot.load(), 1);
    EXPECT_FLOAT_EQ (plainValue (processor, "release"), 8.0f);
    processor.switchABSnapshot (false);
    EXPECT_FLOAT_EQ (plainValue (processor, "release"), 8.0f);
}
