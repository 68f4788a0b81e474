#include "GateEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
    /** Samples worked through together by each step of process(). */
    constexpr int chunkSize = 64;

    /** Rounds a sample count held in double to the nearest integer, halves away from zero, the way
        std::lround does. Values beyond the range of int (or NaN, from a nonsensical setting) saturate
        instead of wrapping, so a count can never index outside a delay line. */
    int roundToSamples (double samples) noexcept
    {
        if (! (samples == samples))
            return 0;

        if (samples >= (double) INT_MAX)
            return INT_MAX;

        if (samples <= (double) INT_MIN)
            return INT_MIN;

        return (int) std::lround (samples);
    }
}

// Message thread (or the audio thread while playback is being prepared): never during process().
void GateEngine::prepare (double newSampleRate, int newNumChannels)
{
    // A rate that is not positive (or NaN) falls back to 48 kHz; so does an infinite one, which
    // would otherwise size the delay lines without bound.
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    numChannels = std::max (1, newNumChannels);

    // Room for 10 ms of look-ahead plus 2 samples.
    delayLength = (int) std::ceil (sampleRate * 0.01) + 2;

    delayLines.assign ((size_t) numChannels, std::vector<float> ((size_t) delayLength, 0.0f));

    reset();
    updateCoefficients();
}

void GateEngine::reset()
{
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    // The gate starts fully closed.
    gainDb.store (-rangeDb, std::memory_order_relaxed);

    writeIndex = 0;
    meanSquare = 0.0f;

    fastEnvelopeDb = -140.0f;
    releaseEnvelopeDb = -140.0f;
    levelDb = -140.0f;

    gateOpen = false;
    holdCounter = 0;

    highPassOut[0] = highPassOut[1] = 0.0f;
    highPassPrevIn[0] = highPassPrevIn[1] = 0.0f;

    // No fade after a reset.
    bypassMix.store (bypassTarget, std::memory_order_relaxed);
}

// Audio thread, once per block before process(); all single precision except the hold count.
void GateEngine::updateCoefficients()
{
    const auto sr = (float) sampleRate;

    // Per-sample coefficient of a one-pole smoother with a time constant of timeMs milliseconds.
    const auto onePole = [sr] (float timeMs) { return 1.0f - std::exp (-1.0f / ((sr * timeMs) * 0.001f)); };

    attackCoeff = attackMs > 0.0f ? onePole (attackMs) : 1.0f;
    detectorCoeff = detectorMs > 0.0f ? onePole (detectorMs) : 1.0f;

    // 12 dB per release time; the release is never shorter than 1 ms.
    releaseDbPerSample = 12.0f / (std::max (releaseMs, 1.0f) * 0.001f) / sr;

    levelFallDbPerSample = 1200.0f / sr;
    fastFallDbPerSample = 12000.0f / sr;

    // The gain opens with the attack time, but never slower than in 0.5 ms.
    const auto gainOpenMs = std::min (0.5f, attackMs);
    gainOpenCoeff = gainOpenMs > 0.0f ? onePole (gainOpenMs) : 1.0f;

    gainCloseCoeff = hardMode ? onePole (0.5f) : onePole (2.0f);

    holdSamples = roundToSamples ((double) holdMs * 0.001 * sampleRate);

    // -2 pi in single precision.
    highPassCoeff = std::exp (scHighPassHz * -6.2831855f / sr);

    // An 8 ms bypass cross-fade.
    bypassCoeff = onePole (8.0f);
}

// Audio thread: no locks, no allocation, no system calls.
void GateEngine::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain)
{
    // Only channels that have a delay line are gated (all of them, once prepared).
    const int nch = std::min ({ main.getNumChannels(), numChannels, (int) delayLines.size() });
    const int n = main.getNumSamples();

    if (n <= 0 || nch <= 0)
        return;

    // A side-chain shorter than the block is ignored for the whole call.
    const int scCh = (sidechain != nullptr && sidechain->getNumSamples() >= n) ? sidechain->getNumChannels() : 0;

    // Look-ahead in samples, capped by the delay line. A negative or nonsensical look-ahead
    // setting gives no delay rather than a read outside the line.
    const int delay = std::max (0, std::min (roundToSamples ((double) lookaheadMs * 0.001 * sampleRate), delayLength - 1));

    const float closeDb = thresholdDb - hysteresisDb;
    const float ratio = hardMode ? 20.0f : 4.0f;

    const float* const* mainIn = main.getArrayOfReadPointers();
    const float* const* scIn = scCh > 0 ? sidechain->getArrayOfReadPointers() : nullptr;

    // The state is worked on in locals (kept in registers rather than reloaded after every store
    // to the buffer) and written back at the end. gainDb and bypassMix are stored once per sample.
    float hpOut0 = highPassOut[0], hpOut1 = highPassOut[1];
    float hpIn0 = highPassPrevIn[0], hpIn1 = highPassPrevIn[1];
    float ms = meanSquare, level = levelDb, fast = fastEnvelopeDb, release = releaseEnvelopeDb;
    bool open = gateOpen;
    int hold = holdCounter;
    float gain = gainDb.load (std::memory_order_relaxed);
    float mix = bypassMix.load (std::memory_order_relaxed);

    // Mono detector input for samples [start, start + count): the side-chain's channels, or the
    // main channels before gating, added in channel order and divided by their number.
    const auto mixDown = [&] (float* x, int start, int count)
    {
        const float* const* const in = scCh > 0 ? scIn : mainIn;
        const int numIn = scCh > 0 ? scCh : nch;

        for (int j = 0; j < count; ++j)
            x[j] = in[0][start + j];

        for (int ch = 1; ch < numIn; ++ch)
            for (int j = 0; j < count; ++j)
                x[j] += in[ch][start + j];

        for (int j = 0; j < count; ++j)
            x[j] = x[j] / (float) numIn;
    };

    // Detector for one mono input sample: two high-pass stages and the mean square; returns the
    // peak amplitude.
    const auto detect = [&] (float x)
    {
        const float y1 = highPassCoeff * hpOut0 + (x - hpIn0);
        hpIn0 = x;
        hpOut0 = y1;

        const float y2 = highPassCoeff * hpOut1 + (y1 - hpIn1);
        hpIn1 = y1;
        hpOut1 = y2;

        ms = (y2 * y2 - ms) * detectorCoeff + ms;

        // A NaN or infinite detector sample (or one so large that its square overflows) would
        // otherwise stay in the filter and the mean square for ever, reading as silence and keeping
        // the gate shut. Any such value reaches the mean square on the same sample, so this one
        // test catches it: the detector starts again from silence, exactly as after a reset, and a
        // loud signal opens the gate again in the usual time. Finite levels never take this branch.
        if (! std::isfinite (ms))
        {
            ms = 0.0f;
            hpOut0 = hpOut1 = 0.0f;
            hpIn0 = hpIn1 = 0.0f;
        }

        // RMS scaled to the peak of a sine; the factor is one step above sqrt(2) in single precision.
        return std::sqrt (std::max (ms, 0.0f)) * 1.4142137f;
    };

    // Amplitude to level in dB, floored at -140 dB.
    const auto toDecibel = [] (float amplitude)
    {
        return amplitude > 0.0f ? std::max (20.0f * std::log10 (amplitude), -140.0f) : -140.0f;
    };

    // Gate for one sample of level L in dB: level, hysteresis, envelopes, hold, expander target,
    // smoothed gain and bypass fade. Returns the new gainDb; the new bypassMix is in mix.
    const auto gateStep = [&] (float L)
    {
        if (L > level)
            level = (L - level) * attackCoeff + level;
        else
            level = std::max (level - levelFallDbPerSample, L);

        // Hysteresis: a sample that opens the gate is not tested for closing.
        if (! open)
        {
            if (level > thresholdDb)
                open = true;
        }
        else if (level < closeDb)
        {
            open = false;
        }

        const float m = std::min (thresholdDb, L);

        if (m > fast)
            fast = (m - fast) * attackCoeff + fast;
        else
            fast = std::max (fast - fastFallDbPerSample, m);

        // The further the release envelope lies above the fast one, the faster it falls.
        if (m > release)
            release = (m - release) * attackCoeff + release;
        else
            release = std::max (release - (std::max (release - fast, 0.0f) * adaptAmount + 1.0f) * releaseDbPerSample, m);

        // Target gain in dB: open (or holding) 0 dB, otherwise the range-limited expander.
        bool expand = false;

        if (open)
        {
            hold = holdSamples;
        }
        else if (hold > 0)
        {
            hold -= 1;
            expand = hold <= 0;
        }
        else
        {
            expand = true;
        }

        const float target = expand ? std::max (std::min (release - closeDb, 0.0f) * (ratio - 1.0f), -rangeDb) : 0.0f;

        gain = (target - gain) * (target > gain ? gainOpenCoeff : gainCloseCoeff) + gain;
        gainDb.store (gain, std::memory_order_relaxed);

        mix = (bypassTarget - mix) * bypassCoeff + mix;
        bypassMix.store (mix, std::memory_order_relaxed);

        return gain;
    };

    // powf of the previous argument: a gain that has not moved (a settled open or fully closed
    // gate) needs no new call. NaN equals nothing, so the first sample always calls.
    float lastPowArgument = std::numeric_limits<float>::quiet_NaN();
    float lastPow = 0.0f;

    // Linear gain for one sample's gainDb (exactly 0 at or below -300 dB), cross-faded towards 1 by
    // the bypass position.
    const auto linearGain = [&] (float gainInDb, float bypassPosition)
    {
        float g = 0.0f;

        if (gainInDb > -300.0f)
        {
            const float argument = gainInDb * 0.05f;

            if (! (argument == lastPowArgument))
            {
                lastPowArgument = argument;
                lastPow = std::pow (10.0f, argument);
            }

            g = lastPow;
        }

        return (1.0f - g) * bypassPosition + g;
    };

    // The block is worked through in chunks, each step of the per-sample algorithm as a loop over
    // a chunk, with the intermediate values in small arrays on the stack. Every sample goes through
    // exactly the same arithmetic in the same order as in one loop per sample, but the library
    // calls (log10f, powf) stay out of the loops that carry state from one sample to the next, and
    // the chunks overlap: while one chunk is gated the next one is detected, two independent chains
    // the processor runs side by side, and the powf calls of one chunk share a loop with the log10f
    // calls of the next.
    float levelBuffers[2][chunkSize];
    float gains[chunkSize];

    const int numChunks = (n + chunkSize - 1) / chunkSize;
    const auto chunkLength = [n] (int chunk) { return std::min (chunkSize, n - chunk * chunkSize); };

    // The first chunk is detected before the loop; each pass then detects the one after it.
    mixDown (levelBuffers[0], 0, chunkLength (0));

    for (int j = 0; j < chunkLength (0); ++j)
        levelBuffers[0][j] = detect (levelBuffers[0][j]);

    for (int j = 0; j < chunkLength (0); ++j)
        levelBuffers[0][j] = toDecibel (levelBuffers[0][j]);

    for (int chunk = 0; chunk < numChunks; ++chunk)
    {
        const int start = chunk * chunkSize;
        const int len = chunkLength (chunk);
        const int nextLen = chunk + 1 < numChunks ? chunkLength (chunk + 1) : 0;
        float* const levels = levelBuffers[chunk & 1];
        float* const nextLevels = levelBuffers[(chunk + 1) & 1];

        // Gate this chunk, detect the next; levels[j] is reused for the bypass position.
        mixDown (nextLevels, start + chunkSize, nextLen);
        int j = 0;

        for (; j < nextLen; ++j)
        {
            gains[j] = gateStep (levels[j]);
            levels[j] = mix;
            nextLevels[j] = detect (nextLevels[j]);
        }

        for (; j < len; ++j)
        {
            gains[j] = gateStep (levels[j]);
            levels[j] = mix;
        }

        // The linear gains of this chunk and the levels of the next: the library calls of both.
        for (j = 0; j < nextLen; ++j)
        {
            gains[j] = linearGain (gains[j], levels[j]);
            nextLevels[j] = toDecibel (nextLevels[j]);
        }

        for (; j < len; ++j)
            gains[j] = linearGain (gains[j], levels[j]);

        // Look-ahead delay: one line per gated channel, one shared write position. Sample j of the
        // chunk leaves as the input from delay samples earlier: from this chunk's own input once
        // j >= delay, before that from the line as it stood before the chunk (no earlier sample of
        // the chunk writes those places). The chunk's input is then written into the line. This
        // gives exactly the per-sample write-then-read, a delay of 0 passing the current sample.
        const int fromLine = std::min (delay, len);
        int readStart = writeIndex - delay;

        if (readStart < 0)
            readStart += delayLength;

        const int firstRun = std::min (fromLine, delayLength - readStart);

        for (int ch = 0; ch < nch; ++ch)
        {
            float* const line = delayLines[(size_t) ch].data();
            float input[chunkSize];
            std::copy (mainIn[ch] + start, mainIn[ch] + start + len, input);

            for (j = 0; j < firstRun; ++j)
                main.setSample (ch, start + j, gains[j] * line[readStart + j]);

            for (j = firstRun; j < fromLine; ++j)
                main.setSample (ch, start + j, gains[j] * line[readStart + j - delayLength]);

            for (j = fromLine; j < len; ++j)
                main.setSample (ch, start + j, gains[j] * input[j - delay]);

            if (len <= delayLength)
            {
                const int firstWrite = std::min (len, delayLength - writeIndex);
                std::copy (input, input + firstWrite, line + writeIndex);
                std::copy (input + firstWrite, input + len, line);
            }
            else
            {
                // At very low sample rates the line is shorter than a chunk and wraps more than once.
                for (int k = 0, index = writeIndex; k < len; ++k)
                {
                    line[index] = input[k];

                    if (++index >= delayLength)
                        index = 0;
                }
            }
        }

        writeIndex += len;

        while (writeIndex >= delayLength)
            writeIndex -= delayLength;
    }

    highPassOut[0] = hpOut0;
    highPassOut[1] = hpOut1;
    highPassPrevIn[0] = hpIn0;
    highPassPrevIn[1] = hpIn1;
    meanSquare = ms;
    levelDb = level;
    fastEnvelopeDb = fast;
    releaseEnvelopeDb = release;
    gateOpen = open;
    holdCounter = hold;
}
