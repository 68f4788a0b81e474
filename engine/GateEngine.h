#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** The whole signal path of the look-ahead noise gate.

    A mono detector signal (from the side-chain, or from the main channels) is high-passed twice,
    measured as an RMS level in dB and compared with the threshold (with hysteresis and hold).
    A closed gate becomes a downward expander limited by the range, with an adaptive release;
    the resulting gain is smoothed, cross-faded towards unity while bypassed, and applied to
    every main channel after the look-ahead delay, in place.

    The owner writes the settings directly, then calls updateCoefficients() once per block.
    gainDb and bypassMix are published as relaxed atomics for the editor's meter.
*/
class GateEngine final
{
public:
    GateEngine() = default;

    /** Audio setup: allocates and clears the delay lines, resets and computes the coefficients.
        A sample rate that is not positive (or not finite) falls back to 48000 Hz; fewer than one
        channel gives one.
        Never call while process() is running. */
    void prepare (double newSampleRate, int newNumChannels);

    /** Clears the delay lines and all detector, envelope, hold and filter state; the gate starts
        fully closed and the bypass fade snaps to its target. Settings and coefficients stay. */
    void reset();

    /** Derives every coefficient (holdSamples included) from the settings and sampleRate. */
    void updateCoefficients();

    /** Gates `main` in place (audio thread). `sidechain` may be null; one with fewer samples
        than the block is ignored for the whole call. No locks, no allocation, no system calls.
        A NaN or infinite detector sample does not stay in the detector's state: the detector
        starts again from silence. */
    void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain);

    // Settings, written by the owner before updateCoefficients().
    float thresholdDb = -55.0f;
    float hysteresisDb = 3.0f;
    float rangeDb = 70.0f;
    float attackMs = 1.0f;
    float holdMs = 20.0f;
    float releaseMs = 400.0f;
    float lookaheadMs = 3.0f;
    float scHighPassHz = 120.0f;
    float detectorMs = 8.0f;
    float adaptAmount = 1.0f;
    bool hardMode = false;

    // Run-time state.
    double sampleRate = 48000.0;
    int numChannels = 2;
    std::vector<std::vector<float>> delayLines;
    int delayLength = 2;
    int writeIndex = 0;
    float meanSquare = 0.0f;
    float fastEnvelopeDb = -140.0f;
    float releaseEnvelopeDb = -140.0f;
    float levelDb = -140.0f;
    std::atomic<float> gainDb { 0.0f };
    bool gateOpen = false;
    int holdCounter = 0;
    int holdSamples = 0;

    // Coefficients, written only by updateCoefficients().
    float attackCoeff = 0.0f;
    float detectorCoeff = 0.0f;
    float releaseDbPerSample = 0.0f;
    float fastFallDbPerSample = 0.0f;
    float levelFallDbPerSample = 0.0f;
    float gainOpenCoeff = 0.0f;
    float gainCloseCoeff = 0.0f;
    float highPassCoeff = 0.0f;

    // Detector high-pass state: index 0 is the first stage, 1 the second.
    float highPassOut[2] = { 0.0f, 0.0f };
    float highPassPrevIn[2] = { 0.0f, 0.0f };

    // Bypass cross-fade: target 1 bypassed, 0 active.
    float bypassTarget = 0.0f;
    std::atomic<float> bypassMix { 0.0f };
    float bypassCoeff = 0.0f;
};
