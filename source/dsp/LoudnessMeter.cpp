#include "LoudnessMeter.h"

#include <cmath>
#include <new>

#include "services/ThreadStopping.h"

namespace
{
constexpr float noValue = -300.0f;
constexpr float lowestPublished = -100.0f;
// Room for a few blocks on top of ringSeconds, whatever the block size.
constexpr int ringBlocks = 4;
// Passes that changed nothing before the thread sleeps until audio arrives.
constexpr int calmPassesBeforeSleeping = 2;
// Below about -120 dBFS, even at the K-weighting's largest gain, the short-term value
// stays under the lowest published loudness and no block passes the absolute gate.
constexpr float quietLevel = 1.0f / (1 << 20);

bool isQuiet (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (channel),
                                                                       (int) block.getNumSamples());
        if (! (range.getStart() > -quietLevel && range.getEnd() < quietLevel))
            return false;
    }
    return true;
}

bool isQuiet (const juce::AudioBuffer<float>& buffer) noexcept
{
    return isQuiet (juce::dsp::AudioBlock<const float> (buffer));
}

float publishable (float loudness)
{
    return loudness < lowestPublished ? noValue : loudness;
}

void replaceNaNsByZero (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::isnan (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

LoudnessMeter::LoudnessMeter() : juce::Thread ("Loudness Meter Thread")
{
    meter.prepareToPlay (44100.0, 2, 512, 20);
    addListener (this);
}

LoudnessMeter::~LoudnessMeter()
{
    finishThread (*this, destructionWaitMs);
    removeListener (this);
}

void LoudnessMeter::prepare (double newSampleRate, int newNumChannels, int newBlockSize, int newExpectedRequestRate)
{
    const juce::ScopedLock lock (settingsLock);
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    blockSize = newBlockSize;
    expectedRequestRate = newExpectedRequestRate;

    if (newNumChannels != readBuffer.getNumChannels())
        readBuffer.setSize (newNumChannels, newBlockSize);
    chunkFrames = readBuffer.getNumSamples();

    const int largestWrite = std::max (newBlockSize, readBuffer.getNumSamples());
    ring.setSize (newNumChannels, (int) std::ceil (newSampleRate * ringSeconds) + ringBlocks * largestWrite);
    resetRequested = true;
}

template <typename Quiet>
bool LoudnessMeter::audioNeedsMeasuring (AudioRingBuffer::Fill fill, Quiet&& blockIsQuiet) const noexcept
{
    if (fill.ready < chunkFrames.load())
        return false;
    if (fill.ready > fill.capacity / 2)
        return true;
    return ! blockIsQuiet() || shortTermLoudness.load() != noValue
        || (resetRequested.load() && integratedLoudness.load() != noValue);
}

void LoudnessMeter::copyToBuffer (const juce::dsp::AudioBlock<const float>& block)
{
    AudioRingBuffer::Fill fill;
    ring.push (block, &fill);
    if (audioNeedsMeasuring (fill, [&block] { return isQuiet (block); }))
        wakeForAudio();
}

void LoudnessMeter::copySilence (int numSamples)
{
    AudioRingBuffer::Fill fill;
    ring.pushSilence (numSamples, &fill);
    if (audioNeedsMeasuring (fill, [] { return true; }))
        wakeForAudio();
}

void LoudnessMeter::wakeForAudio() noexcept
{
    audioWaiting = true;
    // A semaphore post: no lock, no wait.
    if (sleeping.load() && takeSleeper())
        wakeUp.signal();
}

bool LoudnessMeter::takeSleeper() noexcept
{
    return sleeping.exchange (false);
}

void LoudnessMeter::exitSignalSent()
{
    if (takeSleeper())
        wakeUp.signal();
}

void LoudnessMeter::run()
{
    int calmPasses = 0;
    while (! threadShouldExit())
    {
        audioWaiting = false;
        calmPasses = measureReadyAudio() ? 0 : calmPasses + 1;
        if (calmPasses < calmPassesBeforeSleeping)
            wait (pollIntervalMs);
        else
            sleepUntilAudioArrives();
    }
}

// The flags are sequentially consistent: either this thread sees audioWaiting
// or the exit flag set, or their setter sees sleeping and takes it.
void LoudnessMeter::sleepUntilAudioArrives()
{
    sleeping = true;
    const bool woken = ! audioWaiting.load() && ! threadShouldExit() && wakeUp.wait (idleWaitMs);
    // A waker took the flag after all: its post is on the way, and is taken here.
    if (! woken && ! takeSleeper())
        wakeUp.wait();
}

bool LoudnessMeter::measureReadyAudio()
{
    const juce::ScopedLock lock (settingsLock);
    bool lively = false;
    try
    {
        if (resetRequested.exchange (false))
        {
            meter.reset();
            meter.prepareToPlay (sampleRate, numChannels, blockSize, expectedRequestRate);
        }

        const int chunk = readBuffer.getNumSamples();
        if (chunk <= 0 || readBuffer.getNumChannels() <= 0)
            return false;

        // Every ready chunk, so the thread keeps up with any rate and block size.
        while (ring.getNumReady() >= chunk)
        {
            // A chunk of +0 into clear filters, which is quiet, only moves the bins on.
            if (ring.nextAreSilence (chunk) && meter.restsOnSilence())
            {
                ring.skip (chunk);
                meter.processSilence (chunk);
            }
            else
            {
                ring.pop (readBuffer);
                replaceNaNsByZero (readBuffer);
                lively = ! isQuiet (readBuffer) || lively;
                meter.processBlock (readBuffer);
            }
            lively = publish (meter.getShortTermLoudness(), meter.getIntegratedLoudness()) || lively;
        }
    }
    catch (const std::bad_alloc&)
    {
        lively = publish (noValue, noValue) || lively;
    }
    return lively;
}

bool LoudnessMeter::publish (float shortTerm, float integrated)
{
    const float newShortTerm = publishable (shortTerm);
    const float newIntegrated = publishable (integrated);
    const bool changed = newShortTerm != shortTermLoudness.load() || newIntegrated != integratedLoudness.load();
    shortTermLoudness = newShortTerm;
    integratedLoudness = newIntegrated;
    return changed;
}
