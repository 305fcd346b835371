/*
 * Tests two ways of making settings text unreadable: a XOR scrambler, and encrypted strings kept
 * in the settings store. An encrypted value is the base64 text of a 24-byte nonce followed by a
 * libsodium secretbox, and its key lies in the same store. The fixture reads and writes the stored
 * text directly, going past the encryption, so tests can measure, damage or build values by hand
 * and then read them back through analytics.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <vector>

#include "TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"

namespace
{
// Collects log text by taking the place of the current logger for as long as it lives. The
// destructor puts the previous one back, so instances have to be destroyed in reverse order of
// creation.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { text << message << "\n"; }

    juce::String text;

private:
    juce::Logger* previous;
};

// Base64 decodes to fewer bytes than it has characters, so the text length is a large enough
// buffer until the real size is known. With no ignore list and no end pointer, libsodium rejects
// stray or trailing characters.
std::vector<unsigned char> decodeBase64 (const juce::String& text)
{
    std::vector<unsigned char> bytes (text.length());
    size_t length = 0;
    EXPECT_EQ (sodium_base642bin (bytes.data(), bytes.size(), text.toRawUTF8(), text.getNumBytesAsUTF8(), nullptr,
                                  &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
               0);
    bytes.resize (length);
    return bytes;
}

juce::String encodeBase64 (const std::vector<unsigned char>& bytes)
{
    // The length from libsodium includes the terminating null, which lets the buffer be returned
    // as a C string.
    std::vector<char> text (sodium_base64_encoded_len (bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64 (text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    return text.data();
}

// A second implementation of the scrambler to compare with. It works on code points, not bytes,
// and leaves out a zero result because a null character would end the string.
juce::String scrambledWithXor (const juce::String& text, juce::juce_wchar key)
{
    juce::String result;
    for (auto c : text)
        if ((c ^ key) != 0)
            result += juce::String::charToString (c ^ key);
    return result;
}
} // namespace

class EncryptedSettingsTest : public ::testing::Test
{
protected:
    juce::String storedText (const juce::String& key) { return processor->analytics.getSettings()->getValue (key); }
    void store (const juce::String& key, const juce::String& text)
    {
        processor->analytics.getSettings()->setValue (key, text);
    }

    // Member order matters: the processor is created after the temporary home and destroyed before
    // the folder is deleted.
    TemporaryConfigHome home;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
    // Refers into the processor and must not be used after processor.reset().
    AnalyticsOstrel& analytics = processor->analytics;
};

TEST (XorScrambler, KeyCharacterKeepsTheOptInReadable)
{
    EXPECT_NE (AnalyticsOstrel::xorKeyCharacter, 0);
    // A letter equal to the key would turn into zero and be lost, so the key may not occur in
    // either word.
    EXPECT_FALSE (juce::String ("truefalse").containsChar (AnalyticsOstrel::xorKeyCharacter));

    for (const juce::String text : { "true", "false" })
    {
        const auto scrambled = AnalyticsOstrel::xorEncryptDecrypt (text);
        EXPECT_EQ (scrambled.length(), text.length());
        EXPECT_NE (scrambled, text);
        EXPECT_EQ (AnalyticsOstrel::xorEncryptDecrypt (scrambled), text);
    }
}

TEST (XorScrambler, ScramblesEachCodePointAndComesBackWhole)
{
    const auto key = (juce::juce_wchar) AnalyticsOstrel::xorKeyCharacter;
    // The samples cover empty text and characters of one, two, three and four UTF-8 bytes.
    for (const auto& text : { juce::String ("true"), juce::String(), juce::String ("Grüße, Ωμέγα"),
                              juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x9a")) })
    {
        SCOPED_TRACE (text);
        const auto scrambled = AnalyticsOstrel::xorEncryptDecrypt (text);
        EXPECT_EQ (scrambled, scrambledWithXor (text, key));
        EXPECT_EQ (AnalyticsOstrel::xorEncryptDecrypt (scrambled), text);
    }
}

// The character equal to the key XORs to zero and is dropped, so three characters become two and
// scrambling again cannot bring it back.
TEST (XorScrambler, KeyCharacterItselfDisappears)
{
    const juce::String text = juce::String ("a") + AnalyticsOstrel::xorKeyCharacter + "b";
    EXPECT_EQ (AnalyticsOstrel::xorEncryptDecrypt (text).length(), 2);
}

TEST_F (EncryptedSettingsTest, ValueReadsBackAndNeverAppearsInTheClear)
{
    const juce::String secret = "sk-LiveKey0123456789abcdefABCDEF0123456789";
    // Installed before the save, so that messages logged while the encryption key is being made
    // are caught too.
    CapturingLogger log;
    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::analyticsApiKey, secret));
    EXPECT_EQ (analytics.readEncryptedString (SettingsKeys::analyticsApiKey), secret);

    const auto file = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (file.contains (SettingsKeys::analyticsApiKey));
    EXPECT_FALSE (file.contains (secret));
    EXPECT_FALSE (log.text.contains (secret));
    EXPECT_FALSE (log.text.contains (storedText (SettingsKeys::settingsEncryptionKey)));
    // The 40 extra bytes are the 24-byte nonce and the 16-byte authentication tag. The 42
    // characters here give 82 bytes.
    EXPECT_EQ (decodeBase64 (storedText (SettingsKeys::analyticsApiKey)).size(), 40 + (size_t) secret.length());
}

TEST_F (EncryptedSettingsTest, EncryptionKeyIsMadeOnFirstSaveAndKept)
{
    EXPECT_FALSE (analytics.getSettings()->containsKey (SettingsKeys::settingsEncryptionKey));
    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::lastUpdateCheck, "2026-12-19T03:20:11.000Z"));
    const auto key = storedText (SettingsKeys::settingsEncryptionKey);
    EXPECT_EQ (decodeBase64 (key).size(), 32u);

    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::assistantApiKey, "other"));
    // A new key on a later save would make the values encrypted earlier unreadable.
    EXPECT_EQ (storedText (SettingsKeys::settingsEncryptionKey), key);
}

TEST_F (EncryptedSettingsTest, AnotherProcessReadsTheValueBack)
{
    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::lastUpdateCheck, "2026-12-19T03:20:11.000Z"));
    // Instances in one process share a store, so the first must be gone before the second is
    // built. Otherwise the value could come from memory instead of the file.
    processor.reset();

    VorlaneAudioProcessor later;
    EXPECT_EQ (later.analytics.readEncryptedString (SettingsKeys::lastUpdateCheck), "2026-12-19T03:20:11.000Z");
}

TEST_F (EncryptedSettingsTest, EverySaveDrawsANewNonce)
{
    ASSERT_TRUE (analytics.saveEncryptedString ("first", "same text"));
    ASSERT_TRUE (analytics.saveEncryptedString ("second", "same text"));
    // The key and the text are the same, so the difference comes from the nonce.
    EXPECT_NE (storedText ("first"), storedText ("second"));
    EXPECT_EQ (analytics.readEncryptedString ("first"), "same text");
    EXPECT_EQ (analytics.readEncryptedString ("second"), "same text");
}

TEST_F (EncryptedSettingsTest, AnyChangedByteReadsAsEmpty)
{
    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::lastUpdateCheck, "2026-12-19"));
    const auto original = decodeBase64 (storedText (SettingsKeys::lastUpdateCheck));

    // These are the first and last byte of the nonce, the first and last byte of the tag, and the
    // last byte of the encrypted text. Ten characters make 50 bytes, so that last position is 49.
    for (size_t position : { (size_t) 0, (size_t) 23, (size_t) 24, (size_t) 39, original.size() - 1 })
    {
        SCOPED_TRACE (position);
        auto changed = original;
        changed[position] ^= 0x01;
        store (SettingsKeys::lastUpdateCheck, encodeBase64 (changed));
        EXPECT_EQ (analytics.readEncryptedString (SettingsKeys::lastUpdateCheck), "");
    }
}

TEST_F (EncryptedSettingsTest, MalformedStoredValuesReadAsEmpty)
{
    // Creates the encryption key first, so that the reads below fail because of the stored text
    // and not for lack of a key.
    ASSERT_TRUE (analytics.saveEncryptedString ("made", "x"));
    const std::vector<unsigned char> short39 (39, 7);
    // In order: nothing, invalid characters, valid base64 of only three bytes, one byte less than
    // the 40 that nonce and tag need, and text without its padding.
    for (const auto& text : { juce::String(), juce::String ("not base64!"), juce::String ("QUJD"),
                              encodeBase64 (short39), juce::String ("QUJDRA") })
    {
        SCOPED_TRACE (text);
        store ("broken", text);
        EXPECT_EQ (analytics.readEncryptedString ("broken"), "");
    }
}

// Empty text is stored as it is, not as a 40-byte box, but the key is still present and so differs
// from a setting that was never saved.
TEST_F (EncryptedSettingsTest, EmptyPlaintextIsStoredAsEmptyText)
{
    ASSERT_TRUE (analytics.saveEncryptedString (SettingsKeys::lastUpdateCheck, ""));
    EXPECT_TRUE (analytics.getSettings()->containsKey (SettingsKeys::lastUpdateCheck));
    EXPECT_EQ (storedText (SettingsKeys::lastUpdateCheck), "");
    EXPECT_EQ (analytics.readEncryptedString (SettingsKeys::lastUpdateCheck), "");
}

TEST_F (EncryptedSettingsTest, BoxOfNothingOpensToTheEmptyString)
{
    ASSERT_TRUE (analytics.saveEncryptedString ("made", "x"));
    const auto key = decodeBase64 (storedText (SettingsKeys::settingsEncryptionKey));
    // A box around no text is 24 bytes of nonce and 16 of tag, with nothing after them.
    std::vector<unsigned char> box (40);
    randombytes_buf (box.data(), 24);
    ASSERT_EQ (crypto_secretbox_easy (box.data() + 24, nullptr, 0, box.data(), key.data()), 0);
    store ("empty box", encodeBase64 (box));

    CapturingLogger log;
    EXPECT_EQ (analytics.readEncryptedString ("empty box"), "");
    // A failed read returns the empty string as well, so only the log line tells that decryption
    // succeeded.
    EXPECT_TRUE (log.text.contains ("Successfully decrypted string for key: empty box"));
}
