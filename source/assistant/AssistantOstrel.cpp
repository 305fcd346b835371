/*
 * Runs the assistant's measurement from start to commit as a state machine shared by three
 * threads. On the message thread the timer steps through the states: 0 waits for signal, 1
 * records, 2 analyses, 3 waits for the server's answer, 4 and 5 settle and fine-tune, 6 records a
 * late analytics event. The audio thread gathers band levels and loudness and moves state 1 to 2.
 * The worker sends the request in state 3 and reports back by clearing requestPending. Settings
 * are kept in workingParameters until the commit at the end.
 */
#include "AssistantOstrel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "processor/PluginProcessor.h"
#include "services/ThreadStopping.h"

namespace
{
// Marks a loudness that hasn't been measured; analyse ends the run unless the output loudness lies
// above it.
constexpr float noLoudness = -300.0f;
constexpr const char* redacted = "<redacted>";

void report (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

// Returns 0 for an empty block. A NaN sample is passed over, because std::max keeps its first
// argument when the comparison fails.
float blockPeak (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    float peak = 0.0f;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
    }
    return peak;
}

void requestReset (LoudnessMeter& meter) noexcept
{
    meter.resetRequested = true;
}

// Asks without killing; a meter still finishing is waited for at the next start.
void stopMeter (LoudnessMeter& meter, int waitMs)
{
    askThreadToFinish (meter);
    meter.waitForThreadToExit (waitMs);
}

// A meter asked to stop may still be on its last pass: starting it then would do nothing.
void startMeter (LoudnessMeter& meter)
{
    if (meter.isThreadRunning() && meter.threadShouldExit())
        meter.waitForThreadToExit (-1);
    if (! meter.isThreadRunning())
        meter.startThread (juce::Thread::Priority::normal);
}

// Silence can give minus infinity. The floor keeps the mid-side difference finite, and two silent
// signals give 0.
float widthLoudness (float loudness) noexcept
{
    return std::isfinite (loudness) ? std::max (loudness, AssistantOstrel::quietestWidthLoudness)
                                    : AssistantOstrel::quietestWidthLoudness;
}

// A number, or a text holding one; anything else is 0. Nothing when it is no finite float.
std::optional<float> amountOf (const juce::var& value)
{
    double number = 0.0;
    if (value.isString())
        number = value.toString().trim().getDoubleValue();
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        number = (double) value;

    // Checked before the cast, since converting a double beyond float's range is undefined: 1e39
    // gives nullopt, while a text without a number has already become 0.
    if (! std::isfinite (number) || std::abs (number) > (double) FLT_MAX)
        return std::nullopt;
    return (float) number;
}
} // namespace

AssistantOstrel::AssistantOstrel (VorlaneAudioProcessor& ownerProcessor)
    : juce::Thread ("Assistant Thread"), owner (ownerProcessor)
{
}

AssistantOstrel::~AssistantOstrel()
{
    shutDown();
}

void AssistantOstrel::shutDown()
{
    // The timer goes first, so no later step can run while the rest is being stopped. The worker
    // must have ended before the thread object is destroyed.
    stopTimer();
    workingParameters.active = false;
    stopWorker (destructionWorkerStopWaitMs);
}

//==============================================================================
// Start and reset, message thread.

void AssistantOstrel::startMeasure (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer)
{
    report ("AssistantOstrel::startMeasure called with: tonal=" + juce::String (tonalAnswer) + ", loudness="
            + juce::String (loudnessAnswer) + ", aggressivity=" + juce::String (aggressivityAnswer));

    // Both stop before anything below is rewritten: the worker reads the answers and request
    // values and writes the status, amounts and error flags.
    stopWorker (workerStopWaitMs);
    stopTimer();

    // A block of the last run may still be under way: its stage changes are
    // compare-and-swaps that fail against these.
    captureStage = 0;
    state = 0;
    maxGainReduction = 0.0f;
    audioDetected = false;
    analysisDone = false;

    requestPending = true;
    connectionError = false;
    noAccess = false;
    setStatus (idleText);

    measuredLoudness = noLoudness;
    midLoudness = noLoudness;
    sideLoudness = noLoudness;
    bandMedians.fill (0.0f);

    owner.maxGainReductionDb = 0.0f;
    requestReset (midMeter);
    requestReset (sideMeter);
    requestReset (owner.outputLoudnessMeter);

    workingParameters.snapshot();
    tonal = tonalAnswer;
    loudness = loudnessAnswer;
    aggressivity = aggressivityAnswer;

    // The audio thread compares this with capturedRun and resets its own row count, so that count
    // has a single writer. It rises before measuring is set, so the first block let in already
    // sees the new run.
    runNumber.fetch_add (1, std::memory_order_release);
    measuring = true;
    startThread (juce::Thread::Priority::normal);

    // Fixed starting values for the run. They go to workingParameters; owner.apvts is handed over
    // for them by the commit in fineTuneAndCommit.
    setWorkingParameter ("matchGainButton", 0.0f);
    setWorkingParameter ("stereoLink", 0.0f);
    setWorkingParameter ("release", 3.0f);
    setWorkingParameter ("balanceBypassed", 0.0f);
    setWorkingParameter ("threshold", 0.0f);
    setWorkingParameter ("width", 0.0f);
    setWorkingParameter ("balance", 0.0f);
    setWorkingParameter ("softSat", 0.0f);
    setWorkingParameter ("weight", 0.0f);

    setupLoudnessMeters();
    // Polls for signal: the audio thread only raises a flag.
    startTimer (waitingPollMs);
}

void AssistantOstrel::setupLoudnessMeters()
{
    // Sized once and never cleared: a block of an earlier run may be writing them.
    if (! metersReady.load (std::memory_order_acquire))
    {
        midBuffer.setSize (1, midSideBufferLength);
        sideBuffer.setSize (1, midSideBufferLength);
        // Pairs with the acquire in feedMidSide, so the audio thread can't touch the buffers while
        // setSize is allocating them.
        metersReady.store (true, std::memory_order_release);
    }

    const double sampleRate = owner.currentSampleRate.load();
    const int blockSize = owner.currentBlockSize.load();
    if (sampleRate <= 0.0 || blockSize <= 0)
    {
        report ("AssistantOstrel::setupLoudnessMeters - Invalid parameters: sampleRate=" + juce::String (sampleRate)
                + ", samplesPerBlock=" + juce::String (blockSize));
        return;
    }

    try
    {
        for (auto* meter : { &midMeter, &sideMeter })
        {
            meter->prepare (sampleRate, 1, blockSize);
            startMeter (*meter);
        }
        report ("AssistantOstrel::setupLoudnessMeters - Successfully initialized loudness meters");
    }
    catch (...)
    {
        report ("AssistantOstrel::setupLoudnessMeters - Failed to initialize loudness meters");
    }
}

void AssistantOstrel::resetForReopen()
{
    stopWorker (workerStopWaitMs);
    stopTimer();

    workingParameters.active = false;

    // Closes process to new blocks. One already under way may still finish, which the stage reset
    // below and the next run number allow for.
    measuring = false;
    audioDetected = false;
    analysisDone = false;
    busy = false;
    captureStage = 0;
    state = 0;

    requestPending = true;
    connectionError = false;
    noAccess = false;

    setStatus (idleText);
    tonal = -1;
    loudness = -1;
    aggressivity = -1;
}

void AssistantOstrel::stopWorker (int waitMs)
{
    // Asked first, so a request not yet sent is never started; the one in flight is cancelled.
    askThreadToFinish (*this);
    requests.cancel();
    finishThread (*this, waitMs);
}

void AssistantOstrel::stopMidSideMeters()
{
    stopMeter (midMeter, meterStopWaitMs);
    stopMeter (sideMeter, meterStopWaitMs);
}

void AssistantOstrel::setStatus (const juce::String& text)
{
    // The worker sets the text while the message thread reads it, and a juce::String may not be
    // assigned and copied at the same time.
    const juce::SpinLock::ScopedLockType lock (statusLock);
    statusMessage = text;
}

juce::String AssistantOstrel::getStatusMessage() const
{
    const juce::SpinLock::ScopedLockType lock (statusLock);
    return statusMessage;
}

void AssistantOstrel::setWorkingParameter (const char* name, float value)
{
    if (! std::isfinite (value))
        return;
    if (auto* parameter = owner.apvts.getParameter (name))
    {
        // The round trip through 0 to 1 brings the value to one that the parameter's range and
        // step allow.
        const auto snapped = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        workingParameters.set (name, snapped);
    }
    else if (juce::String (name) == AssistantParameterState::balanceMeasurementName)
    {
        // A switch of the run with no parameter in the tree, stored as 0 or 1. Any other unknown
        // name is ignored.
        workingParameters.set (name, value > 0.5f ? 1.0f : 0.0f);
    }
}

//==============================================================================
// Measuring, audio thread.

void AssistantOstrel::process (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (! measuring.load (std::memory_order_acquire))
        return;
    startCaptureOfNewRun();

    if (! audioDetected.load())
    {
        // Detection latches: once a block has exceeded the threshold, later silence no longer
        // stops the capture. The block that raises the flag goes straight on to capture.
        if (blockPeak (block) <= signalThreshold)
            return;
        audioDetected = true;
    }
    if (! analysisDone.load())
        capture (block);
}

void AssistantOstrel::startCaptureOfNewRun() noexcept
{
    // Runs on the audio thread itself, so the counters aren't reset in the middle of a block. The
    // old rows stay in the matrix and are overwritten from row 0.
    const auto run = runNumber.load (std::memory_order_acquire);
    if (run == capturedRun)
        return;
    capturedRun = run;
    matrixRowCount = 0;
    midSideSampleCount = 0;
}

// The stage says whose turn it is: 0 waits for the first block with signal, -1 hands over to the
// timer, 1 collects rows, and 3, set by analyse, means done. The first block with signal only
// requests the meter resets; no row is taken from it.
void AssistantOstrel::capture (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    int stage = captureStage.load();
    if (stage == 0)
    {
        requestReset (owner.outputLoudnessMeter);
        requestReset (midMeter);
        requestReset (sideMeter);
        // The timer sees -1 and enters state 0.
        captureStage.compare_exchange_strong (stage, -1);
        return;
    }
    if (stage != 1)
        return;

    owner.balanceAnalyser.measurementWindowSeconds = 1.0f;
    collectBandRow();
    feedMidSide (block);

    if (matrixRowCount.load() < numRows)
        return;
    owner.balanceAnalyser.measurementWindowSeconds = 3.0f;
    // Read before state 2 is released below, so analyse sees the loudness that belongs to these
    // rows.
    measuredLoudness = owner.outputLoudnessMeter.integratedLoudness.load();
    if (captureStage.compare_exchange_strong (stage, -1))
    {
        // Releases the rows and the loudness to the timer's state 2.
        int expected = 1;
        state.compare_exchange_strong (expected, 2, std::memory_order_acq_rel);
    }
}

void AssistantOstrel::collectBandRow() noexcept
{
    auto& analyser = owner.balanceAnalyser;
    const int row = matrixRowCount.load();
    // A handshake with the analyser: false means that new band levels are ready, and setting it
    // true below marks them as taken. A block that finds no new levels adds no row, so rows don't
    // correspond to blocks.
    if (analyser.measurementConsumed || row >= numRows)
        return;
    for (int band = 0; band < numBands; ++band)
        balanceMatrix ((size_t) row, (size_t) band) = analyser.bandLevels[(size_t) band];
    analyser.measurementConsumed = true;
    // Raised after the cells are filled, so the count doesn't cover a half-written row.
    matrixRowCount = row + 1;
}

void AssistantOstrel::feedMidSide (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (! metersReady.load (std::memory_order_acquire))
        return;
    if (block.getNumChannels() < 2)
    {
        midSideSampleCount = 0;
        return;
    }

    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getChannelPointer (1);
    auto* mid = midBuffer.getWritePointer (0);
    auto* side = sideBuffer.getWritePointer (0);
    const int total = (int) block.getNumSamples();

    // Large host blocks go in pieces of the buffers' length.
    for (int start = 0; start < total; start += midSideBufferLength)
    {
        const int length = std::min (midSideBufferLength, total - start);
        for (int i = 0; i < length; ++i)
        {
            // Equal channels of 0.5 give mid 0.5 and side 0; opposite ones, 0.5 and -0.5, give mid
            // 0 and side 0.5.
            mid[i] = (left[start + i] + right[start + i]) * 0.5f;
            side[i] = (left[start + i] - right[start + i]) * 0.5f;
        }
        midSideSampleCount = length;
        midMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (midBuffer).getSubBlock (0, (size_t) length));
        sideMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (sideBuffer).getSubBlock (0, (size_t) length));
    }
}

//==============================================================================
// The run's states, message thread.

void AssistantOstrel::timerCallback()
{
    // The acquire pairs with the release in capture: when state 2 is seen here, the matrix and
    // measuredLoudness are visible too.
    switch (state.load (std::memory_order_acquire))
    {
        case 0: waitForSignal(); break;
        case 1: startTimer (20); break;
        case 2: analyse(); break;
        case 3: takeAnswer(); break;
        case 4:
            setStatus (fineTuningText);
            busy = true;
            state = 5;
            // The output meter was asked to reset in applyAnswer 1.2 s ago, so after these 3 s
            // fineTuneAndCommit reads a loudness taken over about 4.2 s.
            startTimer (3000);
            break;
        case 5: fineTuneAndCommit(); break;
        // State 6: the 60 s timer set by fineTuneAndCommit has run out. Stopping it here keeps
        // this to one event per run; a new run or a reset before that drops the event.
        default:
            owner.analytics.recordEvent ("parameter_snapshot_minute_after_ai_use", true, {});
            stopTimer();
            break;
    }
}

void AssistantOstrel::waitForSignal()
{
    if (! audioDetected.load())
    {
        setStatus (feedAudioText);
        busy = false;
        startTimer (waitingPollMs);
        return;
    }

    setStatus (settingInputLevelText);
    busy = true;
    // The audio step has not yet taken the block that brought the signal.
    if (captureStage.load() != -1)
    {
        startTimer (waitingPollMs);
        return;
    }

    captureStage = 1;
    state = 1;
    setWorkingParameter (AssistantParameterState::balanceMeasurementName, 1.0f);
    startTimer (100);
}

float AssistantOstrel::outputDb() const
{
    auto* output = owner.apvts.getRawParameterValue ("output");
    return output != nullptr ? output->load() : 0.0f;
}

void AssistantOstrel::analyse()
{
    // The rows are at rest here, because capture left stage 1 before it released state 2. The
    // median keeps a few stray rows from shifting a band.
    for (int band = 0; band < numBands; ++band)
        bandMedians[(size_t) band] = columnMedian (balanceMatrix, band);

    midLoudness = midMeter.integratedLoudness.load();
    sideLoudness = sideMeter.integratedLoudness.load();
    const float measured = measuredLoudness.load();
    report ("gain setted loudenss: " + juce::String (measured));

    // No output loudness would jump the threshold to its end.
    if (! (measured > noLoudness) || ! std::isfinite (measured))
    {
        // The worker has to be gone before state becomes 3, because state 3 with a pending request
        // is its signal to send.
        stopWorker (workerStopWaitMs);
        captureStage = 3;
        state = 3;
        analysisDone = true;
        endWithError (measuringFailedText);
        return;
    }

    const float target = loudnessTarget (loudness);
    // The threshold takes up what the output lacks to its target. Answer 2 aims at -8.5, so with
    // the output setting at 0 and a measured -14 the value is 5.5; an output setting of -1 would
    // make it 4.5.
    setWorkingParameter ("threshold", juce::jlimit (0.0f, 18.0f, target + outputDb() - measured));

    report ("mid loudness integrated: " + juce::String (midLoudness.load()));
    report ("side loudness integrated: " + juce::String (sideLoudness.load()));
    requestValues.widthTargetDif = widthTargetDifference;
    // Mid minus side: -12 and -20 give 8, when both lie above the floor of widthLoudness. A
    // narrower signal gives a larger figure.
    requestValues.widthDif = widthLoudness (midLoudness.load()) - widthLoudness (sideLoudness.load());

    report ("BALANCE ASSISTANT");
    report ("Setting balance based on tonal selection: " + juce::String (tonal.load()));
    report ("Using Assistant balance reference values for AI");
    // Relative distance without its sign: a reference of 0.2 and a median of 0.15 give 0.25. Each
    // reference has to be non-zero.
    for (size_t band = 0; band < (size_t) numBands; ++band)
        requestValues.balanceDiff[band] = std::abs (balanceReference[band] - bandMedians[band]) / balanceReference[band];

    report ("WEIGHT ASSISTANT");
    report ("Setting weight based on 3rd band (mid frequencies ~480Hz)");
    report ("Using Weight AI balance reference values for Weight AI");
    requestValues.weightDiff[0] = 0.0f;
    // Counts only what is missing below the reference; a band above it gives 0. The reference
    // table has no entry for the first band, hence the index band - 1 and the fixed 0 above.
    for (size_t band = 1; band < (size_t) numBands; ++band)
        requestValues.weightDiff[band] = std::max (0.0f, weightReference[band - 1] - bandMedians[band]);

    report ("SOFT SAT ASSISTANT");
    report ("Using DEV balance reference values for AI");
    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        requestValues.bm[band] = bandMedians[band];
        report ("balance measure " + juce::String ((int) band + 1) + ": " + juce::String (bandMedians[band]));
    }

    setWorkingParameter (AssistantParameterState::balanceMeasurementName, 0.0f);
    // Cleared after the new threshold is set, so the maximum read by applyAnswer dates from after
    // the recording. The 2.5 s timer below gives it time to build up, even when the server answers
    // at once.
    owner.maxGainReductionDb = 0.0f;
    analysisDone = true;
    setStatus (contactingText);
    busy = true;
    // Last: the worker sends once it sees state 3.
    captureStage = 3;
    state = 3;
    startTimer (2500);
}

void AssistantOstrel::takeAnswer()
{
    // The worker clears this last, after the amounts or the error flags are written, so once it is
    // false they can be read without a lock.
    if (requestPending.load())
    {
        startTimer (100);
        return;
    }

    report ("connectionErrorEnding: " + juce::String (connectionError.load() ? 1 : 0));
    if (connectionError.load())
        endWithError ({});
    else
        applyAnswer();
}

void AssistantOstrel::endWithError (const juce::String& text)
{
    // The working values are dropped without a commit, so a failed run doesn't carry its settings
    // over to owner.apvts.
    workingParameters.active = false;
    stopMidSideMeters();
    requestReset (owner.outputLoudnessMeter);
    stopTimer();
    // The request has left its own failure text.
    if (text.isNotEmpty())
        setStatus (text);
    busy = false;
    stopWorker (workerStopWaitMs);
}

void AssistantOstrel::applyAnswer()
{
    maxGainReduction = std::max (maxGainReduction, owner.maxGainReductionDb.load());
    report ("maxGR: " + juce::String (maxGainReduction));

    setRelease();
    setMode();
    setWorkingParameter ("width", amounts.width);
    amounts.balance = cappedBalance (tonal, amounts.balance);
    setWorkingParameter ("balance", amounts.balance);
    setWorkingParameter ("weight", amounts.weight);
    setSoftSat2();

    state = 4;
    requestReset (owner.outputLoudnessMeter);
    setStatus (connectedText);
    busy = false;
    startTimer (1200);
}

float AssistantOstrel::workingThreshold() const
{
    // The first entry has to be the threshold's; reordering the entries would break this. The
    // fallback is the processor's own parameter, or 0 when there is none.
    const auto& entry = workingParameters.entries[0];
    if (workingParameters.active.load() && entry.rawValue != nullptr)
        return entry.value.load();
    auto* threshold = owner.apvts.getRawParameterValue ("threshold");
    return threshold != nullptr ? threshold->load() : 0.0f;
}

void AssistantOstrel::fineTuneAndCommit()
{
    const float measured = owner.outputLoudnessMeter.integratedLoudness.load();
    measuredLoudness = measured;
    report ("gain setted loudenss: " + juce::String (measured));

    // The same sum as in analyse, now with the answer's settings in place: a target of -8.5, an
    // output of 0 and a measured -9.2 add 0.7 to the threshold already in use.
    const float correction = loudnessTarget (loudness) + outputDb() - measured;
    // Written as a negated <= so that NaN is skipped as well. The commit below follows either way.
    if (! (std::abs (correction) <= maxFineTuningDb))
        report ("Threshold2 adjustment skipped - difference too large: " + juce::String (correction) + " dB");
    else
    {
        report ("Threshold2 adjustment applied: " + juce::String (correction) + " dB");
        setWorkingParameter ("threshold", juce::jlimit (0.0f, 18.0f, workingThreshold() + correction));
    }

    workingParameters.commit (owner.apvts);
    requestReset (owner.outputLoudnessMeter);
    owner.truePeakMaxLinear = 0.0f;
    owner.truePeakMaxDb = -100.0f;

    analysisDone = true;
    setStatus (validText);
    busy = false;

    stopMidSideMeters();
    // State becomes 6 only further down, but timer callbacks come on this same thread and can't
    // get in between.
    startTimer (60000);
    stopWorker (workerStopWaitMs);

    owner.analytics.recordEvent ("parameter_snapshot_after_ai_use", true, {});
    state = 6;
}

//==============================================================================
// Analysis helpers.

float AssistantOstrel::loudnessTarget (int loudnessAnswer) noexcept
{
    switch (loudnessAnswer)
    {
        case 0: return -12.0f;
        case 1: return -10.0f;
        case 2: return -8.5f;
        case 3: return -7.0f;
        default: return -9.0f;
    }
}

// The loudness answer picks the row and the gain reduction the column: above 4 is column 0, above
// 2 column 1, the rest column 2. Less gain reduction thus gives an equal or higher value. Tonal 1,
// loudness 2 and a reduction of 3 give bright[2][1], which is 5. A tonal answer other than 0, -1
// included, uses the bright table.
int AssistantOstrel::modeValue (int tonalAnswer, int loudnessAnswer, float g) noexcept
{
    const int column = g > 4.0f ? 0 : (g > 2.0f ? 1 : 2);
    static constexpr int dark[3][3] = { { 0, 1, 2 }, { 2, 3, 4 }, { 3, 4, 4 } };
    static constexpr int bright[4][3] = { { 1, 2, 3 }, { 3, 4, 5 }, { 4, 5, 6 }, { 5, 6, 6 } };
    if (tonalAnswer == 0)
    {
        const int row = loudnessAnswer == 0 ? 0 : (loudnessAnswer == 1 || loudnessAnswer == 2 ? 1 : 2);
        return dark[row][column];
    }
    const int row = loudnessAnswer >= 0 && loudnessAnswer <= 2 ? loudnessAnswer : 3;
    return bright[row][column];
}

float AssistantOstrel::cappedBalance (int tonalAnswer, float amount) noexcept
{
    // Tonal 1 is capped at 5, the others at 7.5: 6 becomes 5 for tonal 1 and stays 6 otherwise.
    // There is no lower limit.
    if (tonalAnswer == 1 && amount > 5.0f)
        return 5.0f;
    return amount > 7.5f ? 7.5f : amount;
}

float AssistantOstrel::columnMedian (const juce::dsp::Matrix<float>& matrix, int column)
{
    std::vector<float> values;
    for (size_t row = 0; row < matrix.getNumRows(); ++row)
        values.push_back (matrix (row, (size_t) column));
    if (values.empty())
        return 0.0f;

    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    // A partial sort is enough: it puts the upper middle value in place with nothing larger before
    // it, so the lower middle is the largest of the front part. For 4, 1, 3, 2 the two are 3 and
    // 2, and the median is 2.5.
    std::nth_element (values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    const float upper = *middle;
    const float lower = *std::max_element (values.begin(), middle);
    return (lower + upper) * 0.5f;
}

void AssistantOstrel::setRelease()
{
    report ("max gr: " + juce::String (maxGainReduction));
    // Half the deepest gain reduction, at least 0.3: a reduction of 5 gives 2.5.
    setWorkingParameter ("release", std::max (0.3f, 0.5f * maxGainReduction));
}

void AssistantOstrel::setMode()
{
    const int value = modeValue (tonal, loudness, maxGainReduction);
    // The tables give 0 to 6 and the mode takes 0 to 5: both 0 and 1 become 0, and 6 becomes 5.
    const int mode = juce::jlimit (0, 5, value > 1 ? value - 1 : 0);
    report ("Selected mode value (legacy/new): " + juce::String (value) + " / " + juce::String (mode));
    setWorkingParameter ("modeChoice", (float) mode);
}

void AssistantOstrel::setSoftSat2()
{
    report ("setSoftSat2 amount: " + juce::String (amounts.softSat));
    setWorkingParameter ("softSat", amounts.softSat);
    setWorkingParameter ("softSatMode", amounts.softSatMode);
}

//==============================================================================
// Request and answer, worker thread.

void AssistantOstrel::run()
{
    while (! threadShouldExit())
    {
        if (state.load() == 3 && requestPending.load())
        {
            makeConnection (tonal, loudness, aggressivity);
            // Cleared after failures too, or takeAnswer would go on waiting. It stays false until
            // startMeasure or resetForReopen, so a run sends one request at most.
            requestPending = false;
        }
        wait (workerPollMs);
    }
}

juce::String AssistantOstrel::requestText (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer,
                                           const juce::String& deviceId, const juce::String& key) const
{
    auto* request = new juce::DynamicObject();
    // The var holds a counted reference and frees the object, so nothing is deleted here.
    const juce::var object (request);
    request->setProperty ("product", productCode);
    request->setProperty ("os", AnalyticsOstrel::operatingSystemText());
    request->setProperty ("id", deviceId);
    request->setProperty ("access-key", key);
    request->setProperty ("tonal", tonalAnswer);
    request->setProperty ("loudness", loudnessAnswer);
    request->setProperty ("aggressivity", aggressivityAnswer);
    request->setProperty ("width_targetDif", (double) requestValues.widthTargetDif);
    request->setProperty ("width_dif", (double) requestValues.widthDif);
    // The keys count from 1 and the arrays from 0, so balance_diff1 holds band 0.
    for (size_t k = 0; k < (size_t) numBands; ++k)
        request->setProperty ("balance_diff" + juce::String ((int) k + 1), (double) requestValues.balanceDiff[k]);
    for (size_t k = 0; k < (size_t) numBands; ++k)
        request->setProperty ("weight_diff" + juce::String ((int) k + 1), (double) requestValues.weightDiff[k]);
    for (size_t k = 0; k < (size_t) numBands; ++k)
        request->setProperty ("bm" + juce::String ((int) k + 1), (double) requestValues.bm[k]);
    return juce::JSON::toString (object, false, 15);
}

void AssistantOstrel::makeConnection (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer)
{
    // The text is built separately for the log, with a placeholder where the request carries the
    // device id and the key.
    const auto logged = requestText (tonalAnswer, loudnessAnswer, aggressivityAnswer, redacted, redacted);
    report ("Sending JSON request: " + logged);
    report ("AI CONNECTION: " + logged);

    juce::String baseAddress;
    if (auto* settings = owner.analytics.getSettings())
        baseAddress = settings->getValue (SettingsKeys::webServiceBaseUrl, {});
    const auto address = WebServiceClient::endpoint (baseAddress, suggestPath);
    const auto key = address.isEmpty() ? juce::String()
                                       : owner.analytics.readEncryptedString (SettingsKeys::assistantApiKey);

    // No address or no key is a failed connection: nothing is sent.
    WebServiceClient::Answer answer;
    if (key.isNotEmpty())
        answer = requests.post (address,
                                requestText (tonalAnswer, loudnessAnswer, aggressivityAnswer,
                                             owner.analytics.deviceIdentifier(), key),
                                { "Content-Type: application/json", "X-API-Key: " + key }, connectionTimeoutMs);
    finishRequest (answer);
}

void AssistantOstrel::finishRequest (const WebServiceClient::Answer& answer)
{
    // Called on the worker. The text set here stays on show, because takeAnswer ends the run with
    // an empty text when connectionError is set.
    auto fail = [this] (const juce::String& text, bool refused) {
        setStatus (text);
        noAccess = refused;
        connectionError = true;
    };

    if (! answer.connected)
    {
        report ("Server Response: ERROR");
        return fail (connectionErrorText, false);
    }
    if (answer.statusCode == 403)
    {
        report ("Suggest a Start not authorized for this device (NO_ACCESS)");
        return fail (noAccessText, true);
    }
    if (! answer.isSuccess())
    {
        report ("Server Response: no usable answer (status " + juce::String (answer.statusCode) + ")");
        return fail (connectionErrorText, false);
    }

    report ("response: " + answer.text);
    report ("Server Response: " + answer.text);

    const auto parsed = WebServiceClient::parseJson (answer.text);
    auto* object = parsed.isArray() ? nullptr : parsed.getDynamicObject();
    // A refusal can also arrive as an ordinary answer, told by its status field.
    if (object != nullptr && object->getProperty ("status").toString() == "NO_ACCESS")
    {
        report ("Suggest a Start not authorized for this device (NO_ACCESS)");
        return fail (noAccessText, true);
    }

    report ("Parsing JSON string: " + answer.text);
    const auto taken = object != nullptr ? amountsOf (parsed) : std::nullopt;
    if (! taken)
    {
        report ("Failed to parse JSON - not a valid object");
        return fail (parseErrorText, false);
    }
    // Written once all five values have passed, so a bad answer leaves the amounts untouched.
    amounts = *taken;
}

// A property that is absent counts as 0 and isn't an error: an empty object gives five zeros. The
// answer is refused only when a value is infinite, NaN or too large for a float.
std::optional<AssistantOstrel::Amounts> AssistantOstrel::amountsOf (const juce::var& answer)
{
    const auto width = amountOf (answer.getProperty ("widthAmount", {}));
    const auto balance = amountOf (answer.getProperty ("balanceAmount", {}));
    const auto weight = amountOf (answer.getProperty ("weightAmount", {}));
    const auto softSat = amountOf (answer.getProperty ("softSatAmount", {}));
    const auto softSatMode = amountOf (answer.getProperty ("softSatModeValue", {}));
    if (! width || ! balance || ! weight || ! softSat || ! softSatMode)
        return std::nullopt;
    return Amounts { *width, *balance, *weight, *softSat, *softSatMode };
}
