#pragma once

// Test signals generated in code: sines, impulses, seeded noise and bursts, plus helpers that
// put them into juce::AudioBuffers. Every generator is deterministic for a given seed.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace testsignals
{
    /** Linear amplitude of a level in dBFS (double precision, for building signals). */
    inline float dbToGain (double db)
    {
        return (float) std::pow (10.0, db / 20.0);
    }

    /** A sine of the given frequency (Hz) and peak (linear), starting at phase 0. */
    inline std::vector<float> sine (double frequencyHz, double sampleRate, int numSamples, float peak)
    {
        std::vector<float> out ((size_t) numSamples);
        const double step = 2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate;

        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] = peak * (float) std::sin (step * i);

        return out;
    }

    /** numSamples zeros with a single sample of the given height at position. */
    inline std::vector<float> impulse (int numSamples, int position, float height = 1.0f)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);

        if (position >= 0 && position < numSamples)
            out[(size_t) position] = height;

        return out;
    }

    /** Small seeded generator (xorshift32) so signals are the same on every platform and library. */
    struct NoiseSource
    {
        explicit NoiseSource (uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

        /** Uniform in [-1, 1). */
        float next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) ((double) state / 2147483648.0 - 1.0);
        }

        uint32_t state;
    };

    /** Uniform white noise with the given peak (linear). */
    inline std::vector<float> noise (int numSamples, float peak, uint32_t seed)
    {
        NoiseSource source (seed);
        std::vector<float> out ((size_t) numSamples);

        for (auto& s : out)
            s = peak * source.next();

        return out;
    }

    /** Sine bursts over a seeded noise floor: burstMs of a sine at burstPeak, then gapMs of floor
        only, repeated; the noise floor (floorPeak) runs throughout. */
    struct Bursts
    {
        double sampleRate = 48000.0;
        double frequencyHz = 440.0;
        float burstPeak = 0.5f;
        double burstMs = 50.0;
        double gapMs = 150.0;
        float floorPeak = 0.001f;
        uint32_t seed = 1;
    };

    inline std::vector<float> bursts (const Bursts& b, int numSamples)
    {
        auto out = noise (numSamples, b.floorPeak, b.seed);
        const auto burstLength = (int) std::lround (b.burstMs * 0.001 * b.sampleRate);
        const auto period = burstLength + (int) std::lround (b.gapMs * 0.001 * b.sampleRate);
        const double step = 2.0 * juce::MathConstants<double>::pi * b.frequencyHz / b.sampleRate;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto inPeriod = period > 0 ? i % period : 0;

            if (inPeriod < burstLength)
                out[(size_t) i] += b.burstPeak * (float) std::sin (step * inPeriod);
        }

        return out;
    }

    /** Concatenates signals. */
    inline std::vector<float> join (std::initializer_list<std::vector<float>> parts)
    {
        std::vector<float> out;

        for (const auto& part : parts)
            out.insert (out.end(), part.begin(), part.end());

        return out;
    }

    /** A buffer holding one signal per channel (all signals the same length). */
    inline juce::AudioBuffer<float> makeBuffer (const std::vector<std::vector<float>>& channels)
    {
        const auto numSamples = channels.empty() ? 0 : (int) channels.front().size();
        juce::AudioBuffer<float> buffer ((int) channels.size(), numSamples);

        for (int ch = 0; ch < (int) channels.size(); ++ch)
            buffer.copyFrom (ch, 0, channels[(size_t) ch].data(), numSamples);

        return buffer;
    }

    /** A buffer with the same signal on numChannels channels. */
    inline juce::AudioBuffer<float> makeBuffer (const std::vector<float>& signal, int numChannels)
    {
        return makeBuffer (std::vector<std::vector<float>> ((size_t) numChannels, signal));
    }

    /** Channel ch of a buffer as a vector. */
    inline std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch)
    {
        const auto* p = buffer.getReadPointer (ch);
        return std::vector<float> (p, p + buffer.getNumSamples());
    }
}
