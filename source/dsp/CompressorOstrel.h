#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/GainLawLanes.h"
#include "dsp/RestState.h"
#include "dsp/SampleDelayLine.h"

#include <utility>
#include <vector>

// Per-sample gain computer in decibels. Results are handed over as divisors:
// the factor a sample is divided by (1 = no change, above 1 = reduction,
// below 1 = boost). Settings are plain fields the owner writes before each call.
class CompressorOstrel
{
public:
    CompressorOstrel();
    ~CompressorOstrel();

    void setContext (int sampleRate, int numChannels, int maxBlockSize);
    void reset();

    // Downward gain; apply = true divides the block, else the block receives the divisors.
    void processConventional (juce::dsp::AudioBlock<float>& block, bool apply, juce::dsp::AudioBlock<float>* divisorsOut);
    // Divisors from the undelayed block act on the block delayed by lookAheadSamples.
    void processVer2ProcessedAudio (juce::dsp::AudioBlock<float>& block, int numSamples, juce::dsp::AudioBlock<float>* divisorsOut);
    // Upward gain: the block receives divisors of at most 1.
    void processUpwards (juce::dsp::AudioBlock<float>& block);

    static constexpr int maxLookAheadSamples = 48000;
    // Look-aheads are a few milliseconds; a longer one is cut to this reach.
    static constexpr SampleDelayLine::Reach lookAheadReach { 0.02, 1024 };

    int lookAheadSamples = 0;
    double attackTime = 0.005;
    double altReleaseTime = 0.1;
    double releaseTime = 0.2;
    double thresholdDb = 0.0;
    double ratio = 10.0;
    double kneeDb = 0.7;
    double stereoLink = 0.0;
    bool rmsDetection = false;
    double rmsCutoffHz = 0.5;
    double makeupDb = 0.0;
    double rangeDb = 32.0;
    float linearEnvelopeMix = 0.0f;
    bool adaptiveAttack = true;
    float adaptiveAttackSlowTime = 0.01f;
    float adaptiveAttackFastTime = 0.002f;
    float adaptiveAttackSpeedUpTime = 0.02f;
    float adaptiveAttackSlowDownTime = 0.05f;
    bool useAltRelease = false;
    bool holdEnabled = false;
    bool holdInstantAttack = false;
    float holdTime = 0.01f;
    bool overTiming = false;
    float overAttackMs = 2.0f;
    float overReleaseMs = 100.0f;
    bool depthRelease = false;
    float depthReleaseScale = 1.0f;
    float depthReleaseCurve = 0.0f;
    bool depthReleaseFloor = false;
    float depthReleaseMin = 1.0f;
    bool depthReleaseCap = false;
    float depthReleaseMax = 100.0f;
    bool ratioBoost = false;
    float ratioBoostAmount = 0.0f;
    bool autoRelease = false;
    float autoReleaseFastTime = 0.05f;
    float autoReleaseSlowTime = 0.2f;
    float autoReleaseSlowGlide = 0.1f;
    float autoReleaseFastGlide = 0.05f;
    float autoReleaseMix = 1.0f;
    bool autoReleaseHold = false;
    float autoReleaseHoldTime = 0.01f;
    bool transientAttack = false;
    float transientAttackTime = 0.001f;
    float sustainAttackTime = 0.01f;
    float transientAttackMix = 1.0f;
    float transientFastTime = 0.0005f;
    float transientSlowTime = 0.005f;
    float transientSmoothTime = 0.002f;
    int attackShape = 0;
    // Levels far enough under the threshold and the knee take their known results
    // without the logarithm and the exponential; off, every level is computed (the same results).
    bool quietLevelSkip = true;
    // Groups of eight samples whose envelopes hold the piece's last values bit for bit
    // (a gain computer at rest) take that pair's divisor, converted once; off, every
    // divisor is converted (the same results).
    bool restDivisorSkip = true;
    // The divisors' conversions in single precision (within 3e-7 relative, 2.6e-6 dB,
    // of the double form): only for an owner in which no decision turns on a divisor's last digits.
    bool singlePrecisionDivisors = false;
    int numSamples = 0;
    int numChannels = 0;
    int sampleRate = 44100;
    SampleDelayLine lookAheadDelay { maxLookAheadSamples, lookAheadReach };

    // For an owner that skips blocks of silence once they change nothing. Adds every value
    // a block carries to the next but the hold counters and the look-ahead's ring.
    void addRestState (RestState& state) const;
    struct HoldCounters
    {
        double hold = 0.0, autoReleaseHold = 0.0;
        HoldCounters operator- (const HoldCounters& earlier) const noexcept
        {
            return { hold - earlier.hold, autoReleaseHold - earlier.autoReleaseHold };
        }
    };
    HoldCounters holdCounters() const noexcept { return { holdCounter, autoReleaseHoldCounter }; }
    // Whether counters at these values have passed their holds, so counting on changes nothing else.
    bool holdsHavePassed (const HoldCounters& counters) const;
    // The counters as a skipped block would have left them: they count whole frames, exactly.
    void countOn (const HoldCounters& by) noexcept;

private:
    struct Ramp
    {
        double target = 0.0;
        double step = 0.0;
        int remaining = 0;
    };

    struct Coefficients;

    Coefficients makeCoefficients() const;
    void clearState();
    enum class Lane { over, limited, reduction, gain, envelope, linear, count };
    static constexpr int pieceLength = 256;

    // Magnitudes at most `magnitude` and the lane values each of them gives (over: one
    // of them, as its readers only ask whether it is above 0).
    struct QuietLevels
    {
        bool on;
        double magnitude, over, limited, gain;
    };

    double* lane (Lane which, int ch);
    QuietLevels quietLevels() const;
    void computeLevels (const juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, const Coefficients& c,
                        const QuietLevels& quiet);
    void fillQuietLanes (int ch, int count);
    void fillPendingQuietLanes();
    // From the magnitudes in over to the gain law's lanes.
    void computeGainLaw (double* over, double* reduction, double* limited, double* gain, int count) const;
    template <int numChannels>
    void followUpwardEnvelopes (int count, double attack, double release, int firstChannel = 0);
    void processUpwardsPiece (juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, double attack, double release,
                              double rmsCoeff);
    void computeBoostedReductions (int count, const GainLawLanes::Law& law, double* over, double* reduction, double* limited, double* gain) const;
    void detectRms (const juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, double a);
    void followEnvelopes (int count, int channels, const Coefficients& c);
    // followEnvelopes for one or two channels without the transient attack, the
    // auto release and the attack shapes, its other options fixed at compile time.
    template <bool adaptive, bool hold, bool over, bool depth, int channels>
    void followPlainEnvelopes (int count, const Coefficients& c);
    // The same for one channel, with the quiet pieces' shorter steps.
    template <bool adaptive, bool hold, bool over, bool depth>
    void followPlainEnvelopeSingle (int count, const Coefficients& c);
    // Whether the one channel's piece is under the threshold throughout, its steps then taken.
    bool followQuietSingle (int count, bool hold, bool depth, const Coefficients& c);
    // The same for two channels, their envelope steps side by side in vector lanes:
    // without the depth release, or with it (depthAtOne) for a piece where its
    // coefficient is the plain release throughout.
    template <bool adaptive, bool hold, bool over, bool depthAtOne>
    void followPlainEnvelopePair (int count, const Coefficients& c);
    // followPlainEnvelopePair's steps with the hold and the overshoot timing, without the
    // adaptive attack: the timing and each step's choice taken by masks, not branches, as
    // levels crossing the threshold from one sample to the next make branches miss.
    template <bool depthAtOne>
    void followHeldOvershootPair (int count, const Coefficients& c);
    // The depth release's two channels: in vector lanes where it keeps the plain release.
    template <bool adaptive, bool hold, bool over>
    void followDepthPair (int count, const Coefficients& c);
    // Whether the depth release gives the plain release for every envelope the piece can reach.
    bool depthReleaseStaysPlain (int count);
    // Whether its options let it give the plain release at all.
    bool plainDepthReleaseAtOne() const;
    // Whether every frame of the piece takes the plain attack and release: no
    // overshoot in either channel and, with the hold, none running.
    bool isSteadyPair (int count, bool hold, const Coefficients& c);
    // followPlainEnvelopePair's steps for such a piece.
    void followSteadyPair (int count, bool hold, const Coefficients& c);
    // The lanes the plain followers read and write, as channel 0's pointers:
    // channel 1's lanes follow them by pieceLength.
    struct FollowerLanes
    {
        const double* over;
        const double* limited;
        const double* gain;
        double* envelope;
        double* linear;
    };
    FollowerLanes followerLanes();
    // The state a plain follower leaves: the ramps its release steps ended (bit ch
    // for channel ch) and the timing.
    void endPlainFollow (int releasedDb, int releasedLinear, double attack, double release, double counter);
    using PlainFollower = void (CompressorOstrel::*) (int, const Coefficients&);
    template <size_t... index>
    static const PlainFollower* plainFollowers (std::index_sequence<index...>);
    PlainFollower plainFollowerFor (int channels) const;
    void computeDivisors (int count, int channels);
    // The conversions from the envelopes (linearDb holds the linear envelope and
    // receives its decibels) to n divisors; negated and gain are scratch.
    void convertDivisors (const double* envelope, double* linearDb, double* negated, double* gain, float* d, int n) const;
    void convertDivisorRange (int ch, int from, int to);
    // A channel's last envelope pair and its divisor, with the settings it was converted under.
    struct RestDivisor
    {
        double envelope = 0.0, linear = 0.0, makeupDb = 0.0;
        float mix = 0.0f;
        bool single = false, known = false;
        float divisor = 1.0f;
    };
    const RestDivisor& restDivisorOf (int ch, double envelope, double linear);
    void writeDivisors (juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, bool apply,
                        juce::dsp::AudioBlock<float>* divisorsOut);
    // One channel's attack, release and hold for a sample; held only ever becomes true.
    struct Timing
    {
        bool adaptive, hold, holdInstantAttack, over;
    };
    static void updateTiming (const Timing& options, int ch, double over, const Coefficients& c, double& attack, double& release,
                              double& counter, bool& held);
    void applyTransientAttack (int ch, double reduction, const Coefficients& c);
    void updateAutoRelease (double reduction, const Coefficients& c);
    double depthReleaseCoefficient (double envelope, const Coefficients& c) const;
    double followDbEnvelope (int ch, double reduction);
    // Follows the reduction given as a gain; returns the envelope.
    double followLinearEnvelope (int ch, double gain, double releaseCoeff);
    double attackToward (double current, double target, double shape3Scale, Ramp& ramp) const;
    void processVer2Piece (juce::dsp::AudioBlock<float>& block, int pieceLength, int channels, juce::dsp::AudioBlock<float>* divisorsOut);

    std::vector<double> meanSquares, dbEnvelope, linearEnvelope;
    // Per lane and channel, pieceLength values of the piece in progress.
    std::vector<double> scratch;
    std::vector<std::vector<float>> divisors;
    std::vector<RestDivisor> restDivisors;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double autoReleaseCoeff = 0.0;
    double holdCounter = 0.0;
    double autoReleaseHoldCounter = 0.0;
    double transientFast = 0.0;
    double transientSlow = 0.0;
    double transientMeasure = 0.0;
    // Whether every lane of the piece in progress holds pieceQuiet's values, and
    // the values and channels whose lanes are still to be filled with them.
    bool quietPiece = false;
    QuietLevels pieceQuiet {};
    struct PendingLanes
    {
        int count = 0, channels = 0;
    };
    PendingLanes quietLanesPending;
    Ramp dbRamps[2];
    Ramp linearRamps[2];
    juce::AudioBuffer<float> copyBuffer;
};
