/*
 * Packs text into state blocks, unpacks it again, and moves blocks and parameter values in and out
 * of a processor. A block is a four-byte magic number, a four-byte length, the UTF-8 text and one
 * zero byte.
 */
#pragma once

#include "processor/PluginProcessor.h"

// State blocks built by hand, so the tests never lean on the code that reads them.
inline juce::MemoryBlock stateBlock (juce::uint32 magic, juce::int32 storedLength, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    // Written as given and never checked against the text, so a test can store a length that
    // contradicts it.
    out.writeInt (storedLength);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The well-formed case: the length counts the text's bytes without the closing zero.
inline juce::MemoryBlock stateBlock (const juce::String& text)
{
    return stateBlock (0x21324356, (juce::int32) text.getNumBytesAsUTF8(), text);
}

// Drops the eight header bytes and the closing zero: a 29-byte block holds 20 bytes of text. The
// block must have at least nine bytes.
inline juce::String xmlOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

inline juce::MemoryBlock savedState (VorlaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restore (VorlaneAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline void setPlain (VorlaneAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (VorlaneAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Values from 0 to 1 in the processor's parameter order, so two lists can be compared index by
// index.
inline std::vector<float> normalisedValues (const VorlaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
