/*
 * Plays the host for one processor, either on a single thread or with audio and messages apart.
 * prepare() must succeed before blocks are sent. processBlock() reports what one call did, and
 * renderBlock() wraps it in serviceMessageThread(), which pumps messages until the suspension and
 * both timers are over.
 */
#include "support/SimulatedHost.h"

SimulatedHost::SimulatedHost (VorlaneAudioProcessor& processorToHost)
    : processor (processorToHost)
{
}

bool SimulatedHost::prepare (double sampleRate, int blockSize, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return serviceMessageThread();
}

void SimulatedHost::release()
{
    processor.releaseResources();
}

HostedBlock SimulatedHost::processBlock (juce::AudioBuffer<float>& buffer)
{
    HostedBlock block;
    // The buffer is reused, so events left by the previous block must go.
    midi.clear();
    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    if (processor.isChainSuspended())
    {
        buffer.clear();
        return block;
    }

    block.processed = true;
    // Armed for this call alone, so the host's own work around it is not counted.
    AudioThreadGuard::arm();
    processor.processBlock (buffer, midi);
    block.violations = AudioThreadGuard::disarm();
    // Still under the callback lock: the timer cannot have run and stopped meanwhile.
    block.requestedReconfiguration = processor.isTimerRunning (VorlaneAudioProcessor::reconfigureTimerId);
    return block;
}

HostedBlock SimulatedHost::renderBlock (juce::AudioBuffer<float>& buffer)
{
    // If the suspension outlasts the timeout, the block is still sent and comes back silent with
    // processed false.
    if (processor.isChainSuspended())
        serviceMessageThread();

    const auto block = processBlock (buffer);
    if (block.requestedReconfiguration)
        serviceMessageThread();
    return block;
}

bool SimulatedHost::serviceMessageThread (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // State is tested before the clock, so an idle processor gives true even with a timeout of 0.
    while (isReconfiguring())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

bool SimulatedHost::isReconfiguring() const
{
    // A processed block can leave the reconfigure timer running, so the suspension flag alone
    // would miss pending work.
    return processor.isChainSuspended()
           || processor.isTimerRunning (VorlaneAudioProcessor::reconfigureTimerId)
           || processor.isTimerRunning (VorlaneAudioProcessor::resumeTimerId);
}

void SimulatedHost::setParameter (const juce::String& parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    jassert (parameter != nullptr);
    // The parameter's own range maps the value: on a linear range of -12 to 12, 0 becomes 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void SimulatedHost::setNormalisedParameter (int parameterIndex, float normalisedValue)
{
    processor.getParameters()[parameterIndex]->setValueNotifyingHost (normalisedValue);
}

int SimulatedHost::numParameters() const
{
    return processor.getParameters().size();
}
