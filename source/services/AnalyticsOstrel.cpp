#include "AnalyticsOstrel.h"

#include <juce_cryptography/juce_cryptography.h>
#include <sodium.h>
#include <sys/utsname.h>

#include <array>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

#include "processor/PluginProcessor.h"
#include "services/UntrustedFile.h"

// Shared by every instance in the process, because they use the same files. Functions ending in
// Locked expect the caller to hold fileLock.
std::mutex AnalyticsOstrel::fileLock;
std::mutex AnalyticsOstrel::deviceIdLock;
juce::File AnalyticsOstrel::machineIdFile { "/etc/machine-id" };

namespace
{
constexpr const char* logFileName = "analytics.txt";
constexpr juce::juce_wchar replacementCharacter = 0xFFFD;
// A 24 byte nonce followed by a 16 byte authentication tag, 40 bytes in front of the encrypted
// text.
constexpr size_t headerBytes = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

using EncryptionKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void report (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

// The length is the number of bytes consumed and is at least 1, so a loop stepping by it always
// ends.
struct DecodedCodePoint
{
    juce::juce_wchar value;
    size_t length;
};

// A malformed sequence gives U+FFFD and consumes its lead byte and the valid continuation bytes after it.
DecodedCodePoint decodeUtf8 (const uint8_t* bytes, size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return { lead, 1 };

    int continuations;
    juce::juce_wchar value, minimum, maximum;
    if ((lead & 0xE0) == 0xC0)      { continuations = 1; value = lead & 0x1F; minimum = 0x80;    maximum = 0x7FF; }
    else if ((lead & 0xF0) == 0xE0) { continuations = 2; value = lead & 0x0F; minimum = 0x800;   maximum = 0xFFFF; }
    else if ((lead & 0xF8) == 0xF0) { continuations = 3; value = lead & 0x07; minimum = 0x10000; maximum = 0x10FFFF; }
    else
        return { replacementCharacter, 1 };

    size_t length = 1;
    for (int i = 0; i < continuations; ++i, ++length)
    {
        if (length >= available || (bytes[length] & 0xC0) != 0x80)
            return { replacementCharacter, length };
        value = (value << 6) | (bytes[length] & 0x3F);
    }

    // Rejects overlong forms and values past the Unicode range: C0 80 decodes to 0, below the
    // minimum of 0x80, and so becomes one replacement character for two bytes.
    if (value < minimum || value > maximum)
        return { replacementCharacter, length };
    return { value, length };
}

juce::String toBase64 (const std::vector<unsigned char>& bytes)
{
    // The length from libsodium includes the terminating zero, so the buffer can be read as a C
    // string.
    std::vector<char> text (sodium_base64_encoded_len (bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    if (sodium_bin2base64 (text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL) == nullptr)
        return {};
    return juce::String (text.data());
}

std::optional<std::vector<unsigned char>> fromBase64 (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto* encoded = text.toRawUTF8();
    const auto encodedLength = text.getNumBytesAsUTF8();
    // Decoded data is shorter than its Base64 text, so the text's length is always enough room;
    // the vector is cut to size afterwards.
    std::vector<unsigned char> bytes (encodedLength);
    size_t decodedLength = 0;
    // No end pointer: a character outside the alphabet fails the whole decoding.
    if (sodium_base642bin (bytes.data(), bytes.size(), encoded, encodedLength, nullptr, &decodedLength, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize (decodedLength);
    return bytes;
}

std::optional<EncryptionKey> storedEncryptionKey (SettingsStore& store)
{
    const auto bytes = fromBase64 (store.getValue (SettingsKeys::settingsEncryptionKey, {}));
    // A key of any other length counts as absent. The next save then replaces it, and values
    // encrypted under the former key can no longer be opened.
    if (! bytes || bytes->size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;

    EncryptionKey key;
    std::copy (bytes->begin(), bytes->end(), key.begin());
    return key;
}

// Caller holds the store's lock, so two first saves cannot make two keys.
EncryptionKey encryptionKeyCreatedOnFirstUse (SettingsStore& store)
{
    if (auto key = storedEncryptionKey (store))
        return *key;

    std::vector<unsigned char> bytes (crypto_secretbox_KEYBYTES);
    randombytes_buf (bytes.data(), bytes.size());
    // This only puts the key in the store; it reaches the disk with the caller's saveIfNeeded,
    // together with the value it encrypts.
    store.setValue (SettingsKeys::settingsEncryptionKey, toBase64 (bytes));

    EncryptionKey key;
    std::copy (bytes.begin(), bytes.end(), key.begin());
    return key;
}

juce::StringArray detailTokens (const juce::String& details)
{
    // Splits at semicolons, so "Warm;Studio" gives "Warm" and "Studio".
    return juce::StringArray::fromTokens (details, ";", ",");
}

juce::String generalNotation (double value)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot whatever the host has set. Default
    // precision is six significant digits, so -14.123456 becomes "-14.1235".
    text.imbue (std::locale::classic());
    text << value;
    return text.str();
}

constexpr int machineIdLength = 32;
constexpr int randomIdBytes = 32;

bool isHexId (const juce::String& text, int length)
{
    return text.length() == length && text.containsOnly ("0123456789abcdef");
}

// The id of machine-id(5), or empty when the file is missing, unreadable or not yet set up.
juce::String machineIdIn (const juce::File& file)
{
    // A real id file is one short line, so anything over 1 KiB is not loaded. Text that is not 32
    // lower-case hex digits, such as "uninitialized", also gives an empty result.
    if (! file.existsAsFile() || file.getSize() > 1024)
        return {};
    const auto text = file.loadFileAsString().trim();
    return isHexId (text, machineIdLength) ? text : juce::String();
}

juce::String kernelRelease()
{
    utsname names {};
    return uname (&names) == 0 ? juce::String (names.release) : juce::String();
}

// A line of the log that holds an event; other lines are never sent.
juce::var eventOfLine (const juce::String& line)
{
    const auto text = line.trim();
    if (text.isEmpty())
        return {};
    const auto parsed = juce::JSON::parse (text);
    auto* object = parsed.getDynamicObject();
    // Both properties are required, so damaged lines and unrelated JSON are left out of the batch.
    // Lines skipped here also stay in the file, since only sent lines are removed.
    if (parsed.isArray() || object == nullptr || ! object->hasProperty ("event") || ! object->hasProperty ("timestamp"))
        return {};
    return parsed;
}

// The log's lines; nothing, reported, when something is at its path that is no readable regular
// file within the cap.
std::optional<juce::StringArray> logLinesIn (const juce::File& file)
{
    if (UntrustedFile::isAbsent (file))
        return juce::StringArray();
    const auto text = UntrustedFile::readText (file, AnalyticsOstrel::maxLogFileBytes);
    if (! text)
    {
        report ("Analytics log " + file.getFullPathName() + " is not a readable regular file of at most "
                + juce::String (AnalyticsOstrel::maxLogFileBytes) + " bytes; it is left as it is");
        return {};
    }
    return juce::StringArray::fromLines (*text);
}

const juce::StringArray& recordedParameterIds()
{
    static const juce::StringArray paramIDs { "modeChoice", "threshold", "release", "balance", "balanceBypassed",
                                              "softSat", "softSatBypassed", "softSatMode", "weight", "weightBypassed",
                                              "width", "widthBypassed", "stereoLink", "matchGainButton", "output",
                                              "oversampling", "truePeakAware", "ditherMode" };
    return paramIDs;
}
} // namespace

AnalyticsOstrel::AnalyticsOstrel (VorlaneAudioProcessor& ownerProcessor)
    : owner (&ownerProcessor)
{
    // The log always sits beside the settings file. If the settings cannot be opened, the default
    // location still gives it a folder.
    if (auto* store = getSettings())
        analyticsFile = store->getFile().getSiblingFile (logFileName);
    else
        analyticsFile = SettingsStore::getDefaultFile().getSiblingFile (logFileName);
}

AnalyticsOstrel::~AnalyticsOstrel()
{
    {
        // The last event is written while the store is still published, and clearing the pointer
        // under the same lock keeps the log code from using the store after it is released below.
        const std::lock_guard<std::mutex> lock (fileLock);
        if (auto* store = settings.load(); store != nullptr && storedOptIn (*store))
            appendAnalyticsLogLineLocked (eventLine ("num_of_ai_use_until_plugin_destructed", false, {}));
        settings = nullptr;
    }
    // The last recorder of the process writes out and closes the settings file.
    properties.reset();
}

// Opens the settings on first use and returns null on failure. Later calls take the quick path
// without the lock; the second check inside the lock stops two threads from both opening the
// store.
SettingsStore* AnalyticsOstrel::getSettings()
{
    if (auto* open = settings.load())
        return open;

    const std::lock_guard<std::mutex> lock (openLock);
    if (auto* open = settings.load())
        return open;

    try
    {
        if (properties == nullptr)
            properties = SettingsStore::acquire();
        // Set before the pointer is published, so a thread that finds the store open also finds
        // the choice loaded.
        userHasOptedIn = storedOptIn (*properties);
        settings = properties.get();
    }
    catch (...)
    {
        // Nothing is published after a failure, so the next call tries again.
        settings = nullptr;
    }
    return settings;
}

bool AnalyticsOstrel::storedOptIn (SettingsStore& store) const
{
    // Anything that does not decode to exactly "true", including a missing value, means no
    // consent.
    return xorEncryptDecrypt (store.getValue (SettingsKeys::userHasOptedIn, {})) == "true";
}

// XORs each code point with the key, so the same call scrambles and restores. With key 'K' (0x4B),
// 't' (0x74) becomes '?' (0x3F), and '?' turns back into 't'. It works on whole code points rather
// than bytes, so the result remains valid text.
juce::String AnalyticsOstrel::xorEncryptDecrypt (const juce::String& text, char keyCharacter)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (text.toRawUTF8());
    const auto length = text.getNumBytesAsUTF8();
    const auto key = (juce::juce_wchar) (unsigned char) keyCharacter;

    juce::String result;
    for (size_t position = 0; position < length;)
    {
        const auto decoded = decodeUtf8 (bytes + position, length - position);
        position += decoded.length;
        // A character equal to the key would become zero and end the string, so it is dropped and
        // does not come back on decoding.
        if (const auto scrambled = decoded.value ^ key; scrambled != 0)
            result += juce::String::charToString (scrambled);
    }
    return result;
}

// Stores the Base64 of nonce, tag and ciphertext under the key. Returns true only if the settings
// file was also saved. A 64 character text makes a 104 byte box and 140 Base64 characters.
bool AnalyticsOstrel::saveEncryptedString (const juce::String& key, const juce::String& plaintext)
{
    auto* store = getSettings();
    if (store == nullptr)
    {
        report ("Error: Settings not available, cannot save encrypted string");
        return false;
    }

    const auto length = plaintext.getNumBytesAsUTF8();
    // An empty text is stored as an empty value without encryption. Reading it back also gives an
    // empty string, the same as for a missing value.
    if (length == 0)
    {
        report ("Warning: Empty plaintext, saving empty encrypted value");
        store->setValue (key, juce::String());
        return store->saveIfNeeded();
    }
    if (length > crypto_secretbox_MESSAGEBYTES_MAX)
    {
        report ("Error: Plaintext too large for encryption (" + juce::String ((juce::uint64) length) + " bytes, max "
                + juce::String ((juce::uint64) crypto_secretbox_MESSAGEBYTES_MAX) + ")");
        return false;
    }

    // Held from the key lookup to the save, so the encryption key and the value made with it are
    // stored as one step.
    const juce::ScopedLock sl (store->getLock());
    const int initialised = sodium_init();
    // libsodium returns 1 when it was already initialised, so just negative results are failures.
    if (initialised < 0)
    {
        report ("Error: Encryption failed (result: " + juce::String (initialised) + ")");
        return false;
    }

    const auto encryptionKey = encryptionKeyCreatedOnFirstUse (*store);
    std::vector<unsigned char> box (headerBytes + length);
    // A new random nonce for each save: reusing one with the same key would break the encryption.
    // It is stored in front because reading needs it.
    randombytes_buf (box.data(), crypto_secretbox_NONCEBYTES);
    const int result = crypto_secretbox_easy (box.data() + crypto_secretbox_NONCEBYTES,
                                              reinterpret_cast<const unsigned char*> (plaintext.toRawUTF8()), length,
                                              box.data(), encryptionKey.data());
    if (result != 0)
    {
        report ("Error: Encryption failed (result: " + juce::String (result) + ")");
        return false;
    }

    const auto text = toBase64 (box);
    if (text.isEmpty())
    {
        report ("Error: Base64 encoding failed");
        return false;
    }

    store->setValue (key, text);
    if (! store->saveIfNeeded())
        return false;
    report ("Successfully encrypted and saved string for key: " + key);
    return true;
}

// Reverses saveEncryptedString. Every failure returns an empty string and is told apart only in
// the log, so callers treat empty as "no value".
juce::String AnalyticsOstrel::readEncryptedString (const juce::String& key)
{
    auto* store = getSettings();
    if (store == nullptr)
    {
        report ("Error: Settings not available, cannot read encrypted string");
        return {};
    }

    const auto stored = store->getValue (key, {});
    if (stored.isEmpty())
    {
        report ("Warning: No encrypted value found for key: " + key);
        return {};
    }

    const auto box = fromBase64 (stored);
    if (! box)
    {
        report ("Error: Base64 decoding failed for key: " + key);
        return {};
    }
    // Exactly 40 bytes is allowed and means an empty text; fewer would make the size subtraction
    // below wrap around.
    if (box->size() < headerBytes)
    {
        report ("Error: Decoded data too small for key: " + key);
        return {};
    }

    // Reading never creates an encryption key: without the one used for saving, the value could
    // not be opened anyway.
    const auto encryptionKey = sodium_init() >= 0 ? storedEncryptionKey (*store) : std::nullopt;
    std::vector<unsigned char> plaintext (box->size() - headerBytes);
    if (! encryptionKey
        || crypto_secretbox_open_easy (plaintext.data(), box->data() + crypto_secretbox_NONCEBYTES,
                                       box->size() - crypto_secretbox_NONCEBYTES, box->data(), encryptionKey->data())
               != 0)
    {
        report ("Error: Decryption failed for key: " + key + " (data may be corrupted or tampered with)");
        return {};
    }

    report ("Successfully decrypted string for key: " + key);
    // The decrypted bytes have no terminating zero, so their length is passed.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (plaintext.data()), (int) plaintext.size());
}

void AnalyticsOstrel::recordEvent (juce::String eventName, bool includeParameters, juce::String details)
{
    if (owner->isShuttingDown || isSending)
        return;

    // Read again for each event, so a choice changed elsewhere in the same store takes effect at
    // once. Without a store, the last known choice applies.
    if (auto* store = getSettings())
        userHasOptedIn = storedOptIn (*store);
    if (! userHasOptedIn)
        return;

    // Built before the lock is taken, so other instances do not wait for the parameter values and
    // the JSON.
    const auto line = eventLine (eventName, includeParameters, details);

    const std::lock_guard<std::mutex> lock (fileLock);
    // Sending may have begun while this thread waited for the lock, so the flag is checked again.
    if (! isSending)
        appendAnalyticsLogLineLocked (line);
}

// Records the choice in the store and in memory. If the file cannot be written, both still hold it
// for this session. With no store, nothing changes.
void AnalyticsOstrel::optUserIn (bool optIn)
{
    const juce::String choice (optIn ? "true" : "false");
    report ("AnalyticsOstrel::optUserIn called with: " + choice);

    auto* store = getSettings();
    if (store == nullptr)
    {
        report ("Warning: Settings not available, cannot save analytics opt-in state");
        return;
    }

    const auto scrambled = xorEncryptDecrypt (choice);
    store->setValue (SettingsKeys::userHasOptedIn, scrambled);
    report ("Setting analytics to " + choice + ", encrypted value: " + scrambled);
    userHasOptedIn = optIn;
    if (store->saveIfNeeded())
        report ("Analytics state saved. userHasOptedIn is now: " + choice);
    else
        report ("Warning: Analytics opt-in could not be written to the settings file; it holds for this session");
}

juce::File AnalyticsOstrel::currentLogFile()
{
    // Follows the store's current file while one is open, and otherwise keeps the last known path.
    // It writes a member, so the callers' fileLock matters here too.
    if (auto* store = settings.load())
        analyticsFile = store->getFile().getSiblingFile (logFileName);
    return analyticsFile;
}

void AnalyticsOstrel::appendAnalyticsLogLineLocked (const juce::String& line)
{
    const auto file = currentLogFile();
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return;

    const auto text = line + "\r\n";
    UntrustedFile::append (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), maxLogFileBytes);
}

juce::StringArray AnalyticsOstrel::readAnalyticsLogLinesLocked()
{
    auto lines = logLinesIn (currentLogFile()).value_or (juce::StringArray());
    lines.removeEmptyStrings();
    return lines;
}

bool AnalyticsOstrel::removeSentAnalyticsLogLinesLocked (const juce::StringArray& sentLines)
{
    const auto file = currentLogFile();
    if (UntrustedFile::isAbsent (file))
        return true;
    const auto stored = logLinesIn (file);
    if (! stored)
        return false;

    auto unmatched = sentLines;
    juce::String kept;
    for (const auto& line : *stored)
    {
        if (const int index = unmatched.indexOf (line); index >= 0)
            unmatched.remove (index);
        else if (line.isNotEmpty())
            kept << line << "\n";
    }
    return file.replaceWithText (kept, false, false, "\r\n");
}

juce::String AnalyticsOstrel::eventLine (const juce::String& eventName, bool includeParameters,
                                         const juce::String& details) const
{
    auto* event = new juce::DynamicObject();
    // The var owns the reference-counted object from here on, so it is freed when the function
    // returns.
    const juce::var object (event);
    event->setProperty ("event", eventName);
    event->setProperty ("ordinal_number", ordinalNumber);
    event->setProperty ("timestamp", juce::Time::getCurrentTime().toISO8601 (true));
    if (includeParameters)
        event->setProperty ("parameters", parameterValues());
    addExtras (*event, eventName, details);
    // Must stay on a single line, because the log is read and trimmed line by line.
    return juce::JSON::toString (object, true, 15);
}

juce::var AnalyticsOstrel::parameterValues() const
{
    auto* values = new juce::DynamicObject();
    const juce::var object (values);
    for (const auto& id : recordedParameterIds())
        if (auto* value = owner->apvts.getRawParameterValue (id))
            values->setProperty (id, (double) value->load());
    return object;
}

// Adds the fields that belong to particular events; other names get none.
void AnalyticsOstrel::addExtras (juce::DynamicObject& event, const juce::String& eventName,
                                 const juce::String& details) const
{
    if (eventName == "num_of_ai_use_until_plugin_destructed")
    {
        event.setProperty ("num_of_ai_use", (int) numOfAiUse.load());
    }
    else if (eventName == "preset_was_loaded" || eventName == "preset_was_created")
    {
        const auto tokens = detailTokens (details);
        const auto suffix = eventName == "preset_was_created" ? ".xml" : "";
        // A created preset's name gets the file ending: "Warm;Studio" is logged as "Warm.xml" by
        // "Studio", while a loaded one keeps its name as given. A missing part reads as an empty
        // string.
        event.setProperty ("preset_name", tokens[0] + suffix);
        event.setProperty ("author", tokens[1]);
    }
    else if (eventName == "parameter_snapshot_minute_after_ai_use")
    {
        event.setProperty ("loudness_integrated", generalNotation ((double) owner->outputIntegratedLoudness.load()));
    }
}

juce::String AnalyticsOstrel::deviceIdentifier()
{
    // Sends a hash instead of the id itself: always 64 hex digits, and the same for the same
    // machine.
    return juce::SHA256 (deviceId().toUTF8()).toHexString();
}

// JUCE's own device ID hashes board or BIOS strings and the CPU model, which
// every machine of one model shares.
juce::String AnalyticsOstrel::deviceId()
{
    // The system's own id needs no storage, so the settings are used only where it is missing.
    if (const auto machineId = machineIdIn (machineIdFile); machineId.isNotEmpty())
        return machineId;

    // Covers reading, creating and saving, so two instances starting together cannot store
    // different ids.
    const std::lock_guard<std::mutex> lock (deviceIdLock);
    // Decryption failures come back empty and fail this test, which leads to a new id. 32 random
    // bytes make 64 hex digits.
    if (const auto stored = readEncryptedString (SettingsKeys::randomDeviceId); isHexId (stored, randomIdBytes * 2))
        return stored;

    unsigned char bytes[randomIdBytes];
    randombytes_buf (bytes, sizeof (bytes));
    const auto created = juce::String::toHexString (bytes, (int) sizeof (bytes), 0);
    if (! saveEncryptedString (SettingsKeys::randomDeviceId, created))
        report ("Warning: the device id could not be kept; it holds for this session");
    return created;
}

juce::String AnalyticsOstrel::operatingSystemText()
{
    return "Linux " + kernelRelease();
}

// Refuses in every doubtful case: shutdown, a thread asked to stop, or settings that cannot be
// read. It also refreshes the cached choice.
bool AnalyticsOstrel::uploadAllowed()
{
    if (owner->isShuttingDown || juce::Thread::currentThreadShouldExit())
        return false;

    auto* store = getSettings();
    if (store == nullptr)
    {
        userHasOptedIn = false;
        return false;
    }
    userHasOptedIn = storedOptIn (*store);
    return userHasOptedIn;
}

// Uploads whatever the log holds, if allowed. The lines are copied under the lock and posted
// without it, so a slow server does not block other instances from recording. After a failed
// upload they stay for a later try.
void AnalyticsOstrel::trySendStoredAnalyticsAfterUpdateCheck()
{
    if (! uploadAllowed())
        return;

    // Set before the log is read, so this instance adds nothing between the copy and the removal.
    isSending = true;
    juce::StringArray sentLines;
    juce::Array<juce::var> events;
    {
        const std::lock_guard<std::mutex> lock (fileLock);
        for (const auto& line : readAnalyticsLogLinesLocked())
        {
            if (auto event = eventOfLine (line); event.isObject())
            {
                // The original text is kept beside the parsed event, because removal compares
                // whole lines.
                sentLines.add (line);
                events.add (event);
            }
        }
    }

    if (! events.isEmpty())
    {
        auto* batch = new juce::DynamicObject();
        // Keeps the batch alive: batchText wraps it in a temporary var, which would otherwise
        // delete it when it goes away.
        const juce::var wrapped (batch);
        batch->setProperty ("events", events);
        // Logged before batchText adds the system information, so the device identifier does not
        // appear in the log.
        report ("wrapped: " + juce::JSON::toString (wrapped, false, 15));

        const bool delivered = postAnalyticsRequest (batchText (*batch));
        // When a stop was requested during the request, the lines are left in the file.
        if (delivered && ! owner->isShuttingDown && ! juce::Thread::currentThreadShouldExit())
        {
            const std::lock_guard<std::mutex> lock (fileLock);
            // Lines appended meanwhile, by another instance, stay for the next upload.
            removeSentAnalyticsLogLinesLocked (sentLines);
        }
    }
    isSending = false;
}

// Returns true only for a successful status from the server. Being connected is not enough, so an
// error status also keeps the lines in the log.
bool AnalyticsOstrel::postAnalyticsRequest (const juce::String& jsonBody)
{
    if (jsonBody.isEmpty())
        return false;
    // The body holds the device identifier: only its size is reported.
    report ("analytics input jsonBody: " + juce::String (jsonBody.getNumBytesAsUTF8()) + " bytes");

    juce::String baseAddress;
    if (auto* store = getSettings())
        baseAddress = store->getValue (SettingsKeys::webServiceBaseUrl, {});
    const auto address = WebServiceClient::endpoint (baseAddress, uploadPath);
    // The key is decrypted only once there is an address to send it to.
    const auto apiKey = address.isEmpty() ? juce::String() : readEncryptedString (SettingsKeys::analyticsApiKey);

    // No address or no key is a failed connection.
    const auto answer = apiKey.isEmpty() ? WebServiceClient::Answer()
                                         : uploadRequests.post (address, jsonBody,
                                                                { "Content-Type: application/json",
                                                                  "X-API-Key: " + apiKey },
                                                                uploadTimeoutMs);
    if (! answer.connected)
    {
        report ("Server Response: ERROR");
        return false;
    }
    report ("response analytics: status " + juce::String (answer.statusCode));
    return answer.isSuccess();
}

juce::String AnalyticsOstrel::batchText (juce::DynamicObject& batch)
{
    batch.setProperty ("api_version", 1.0);
    batch.setProperty ("product", "Corvane");
    // The time of the upload; each event carries its own time of recording.
    batch.setProperty ("timestamp", juce::Time::getCurrentTime().toISO8601 (true));
    batch.setProperty ("system_info", systemInformation());
    // Written without line breaks, unlike a readable dump, to 15 decimal places.
    return juce::JSON::toString (juce::var (&batch), false, 15);
}

// Builds the description of the machine anew for each batch. Values that cannot be read are still
// sent; a failed kernel query, for instance, leaves just "Linux " as the system.
juce::var AnalyticsOstrel::systemInformation()
{
    auto* info = new juce::DynamicObject();
    const juce::var object (info);
    info->setProperty ("os", operatingSystemText());
    info->setProperty ("hardware_code", deviceIdentifier());
    info->setProperty ("cpu", juce::SystemStats::getCpuModel());
    info->setProperty ("num_cpus", juce::SystemStats::getNumCpus());
    info->setProperty ("cpu_speed", juce::SystemStats::getCpuSpeedInMegahertz());
    info->setProperty ("ram_size", juce::SystemStats::getMemorySizeInMegabytes());
    info->setProperty ("plugin_version", owner->pluginVersion);
    info->setProperty ("juce_version", juce::SystemStats::getJUCEVersion());
    // The batch is built on the update thread, where the displays are not read.
    info->setProperty ("screen_info_unavailable", true);
    return object;
}
