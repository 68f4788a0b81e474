// tesmar_e2e_jack: a small JACK client of the end-to-end tests. It waits for the program's JACK
// ports, plays a generated signal into the program's two inputs and records its two outputs
// sample-accurately, then checks what the program did to the signal.
//
//   tesmar_e2e_jack wait-ports CLIENT TIMEOUT_SECONDS
//       Waits until CLIENT:in_1, in_2, out_1 and out_2 exist; exit 0, or 1 on timeout.
//   tesmar_e2e_jack measure CLIENT --expect gating|bypassed --latency SAMPLES [--wav FILE]
//       Plays the test programme (silence, quiet noise, a loud tone, quiet noise, a loud noise
//       burst, silence) through CLIENT and checks the recording: the delay the program adds,
//       and either a working gate or a bypassed one. Exit 0 when every check holds, 1 when a
//       check fails, 2 when JACK could not be used.
//
// Playing and recording use two JACK clients, "tesmar_e2e_player_PID" and
// "tesmar_e2e_recorder_PID", so the graph player -> program -> recorder has no loop and runs in
// one JACK cycle. (The PID keeps the names apart from other runs: JACK's client sockets are
// shared by all servers.) Both sides are placed on JACK's frame clock: once armed, the player
// picks as start the first frame of its next cycle; sample i of the programme is played at frame
// start + i, and the sample recorded at frame f is stored at index f - start.
// A calibration run straight from the player to the recorder measures what JACK itself adds,
// which is subtracted.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    constexpr int numChannels = 2;
    constexpr double pi = 3.14159265358979323846;

    //==============================================================================
    // Signals (deterministic for a seed).

    /** xorshift32 noise, uniform in [-1, 1). */
    struct Noise
    {
        explicit Noise (uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

        float next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) ((double) state / 2147483648.0 - 1.0);
        }

        uint32_t state;
    };

    float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

    /** One stretch of the test programme, in samples of the programme. */
    struct Segment
    {
        const char* name;
        int start, end;
    };

    /** The test programme at a sample rate: the same tone on both channels, independent noise
        on each (so a swapped or mixed channel shows). Levels are peak levels in dBFS. */
    struct Programme
    {
        explicit Programme (double sampleRate)
        {
            auto at = [sampleRate] (double seconds) { return (int) std::lround (seconds * sampleRate); };

            silence    = { "silence",         0,         at (0.3) };
            quiet      = { "quiet noise",     at (0.3),  at (1.3) };
            tone       = { "loud tone",       at (1.3),  at (1.8) };
            quietAgain = { "quiet noise",     at (1.8),  at (3.0) };
            burst      = { "loud noise",      at (3.0),  at (3.3) };
            tail       = { "silence",         at (3.3),  at (3.6) };
            length = tail.end;

            const auto floorPeak = dbToGain (-75.0);   // far below the -55 dB threshold
            const auto tonePeak = dbToGain (-12.0);
            const auto burstPeak = dbToGain (-20.0);
            const auto toneStep = 2.0 * pi * 1000.0 / sampleRate;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& x = samples[ch];
                x.assign ((size_t) length, 0.0f);
                Noise floorNoise (1234u + (uint32_t) ch), burstNoise (777u + (uint32_t) ch);

                for (int i = quiet.start; i < burst.start; ++i)
                    x[(size_t) i] = floorPeak * floorNoise.next();

                for (int i = tone.start; i < tone.end; ++i)
                    x[(size_t) i] += tonePeak * (float) std::sin (toneStep * (i - tone.start));

                for (int i = burst.start; i < burst.end; ++i)
                    x[(size_t) i] = burstPeak * burstNoise.next();
            }
        }

        Segment silence, quiet, tone, quietAgain, burst, tail;
        int length = 0;
        std::vector<float> samples[numChannels];
    };

    //==============================================================================
    // Playing and recording on JACK's frame clock.

    /** What the two process callbacks share with the main thread. The vectors are sized before
        the clients are activated and never resized; the main thread changes their contents and
        lengths only while the transport is disarmed and no callback still runs armed. */
    struct Transport
    {
        std::vector<float> play[numChannels];
        std::vector<float> record[numChannels];
        std::atomic<int> playLength { 0 }, recordLength { 0 };
        std::atomic<bool> armed { false };
        std::atomic<bool> started { false };        // start holds the frame of sample 0
        std::atomic<uint32_t> playerCycles { 0 }, recorderCycles { 0 };
        std::atomic<jack_nframes_t> start { 0 };
        std::atomic<int64_t> recordedUpTo { 0 };   // programme index up to which the recorder has run
        std::atomic<int> skippedCycles { 0 };       // cycles whose frame time did not follow the last one
        jack_nframes_t lastPlayerFrame = 0, lastRecorderFrame = 0;
        bool playerSeen = false, recorderSeen = false;
    };

    struct Side
    {
        jack_client_t* client = nullptr;
        jack_port_t* ports[numChannels] {};
        Transport* transport = nullptr;
    };

    void noteContinuity (Transport& t, jack_nframes_t frame, jack_nframes_t n, jack_nframes_t& last, bool& seen)
    {
        if (seen && frame != last + n && t.armed.load())
            t.skippedCycles.fetch_add (1);

        last = frame;
        seen = true;
    }

    // Audio thread of the player client: writes the programme at its frames, zeros elsewhere.
    int playerProcess (jack_nframes_t n, void* arg)
    {
        auto& side = *static_cast<Side*> (arg);
        auto& t = *side.transport;
        const auto frame = jack_last_frame_time (side.client);
        noteContinuity (t, frame, n, t.lastPlayerFrame, t.playerSeen);

        const bool armed = t.armed.load();

        if (armed && ! t.started.load())
        {
            t.start.store (frame + n);
            t.started.store (true);
        }

        const auto start = t.start.load();
        const auto length = armed ? (int64_t) t.playLength.load() : 0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (side.ports[ch], n));
            const auto* x = t.play[ch].data();

            for (jack_nframes_t i = 0; i < n; ++i)
            {
                const auto index = (int64_t) (int32_t) (frame + i - start);
                out[i] = (index >= 0 && index < length) ? x[index] : 0.0f;
            }
        }

        t.playerCycles.fetch_add (1);
        return 0;
    }

    // Audio thread of the recorder client: stores what arrives at its frames.
    int recorderProcess (jack_nframes_t n, void* arg)
    {
        auto& side = *static_cast<Side*> (arg);
        auto& t = *side.transport;
        const auto frame = jack_last_frame_time (side.client);
        noteContinuity (t, frame, n, t.lastRecorderFrame, t.recorderSeen);

        if (t.armed.load() && t.started.load())
        {
            const auto start = t.start.load();
            const auto length = (int64_t) t.recordLength.load();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = static_cast<const float*> (jack_port_get_buffer (side.ports[ch], n));
                auto* y = t.record[ch].data();

                for (jack_nframes_t i = 0; i < n; ++i)
                {
                    const auto index = (int64_t) (int32_t) (frame + i - start);

                    if (index >= 0 && index < length)
                        y[index] = in[i];
                }
            }

            t.recordedUpTo.store ((int64_t) (int32_t) (frame + n - start));
        }

        t.recorderCycles.fetch_add (1);
        return 0;
    }

    //==============================================================================
    // Analysis.

    double rmsDb (const std::vector<float>& x, int start, int end, int offset = 0)
    {
        double sum = 0.0;
        int count = 0;

        for (int i = start; i < end; ++i)
        {
            const auto index = (size_t) (i + offset);

            if (index < x.size())
            {
                sum += (double) x[index] * x[index];
                ++count;
            }
        }

        return count > 0 && sum > 0.0 ? 10.0 * std::log10 (sum / count) : -400.0;
    }

    /** The lag (0 to maxLag) at which y best matches x over [start, end): the peak of the
        cross-correlation. Also gives the normalised correlation at that lag. */
    int bestLag (const std::vector<float>& x, const std::vector<float>& y, int start, int end, int maxLag,
                 double& normalisedPeak)
    {
        int best = -1;
        double bestValue = 0.0;

        for (int lag = 0; lag <= maxLag; ++lag)
        {
            if ((size_t) (end + lag) > y.size())
                break;

            double sum = 0.0;

            for (int i = start; i < end; ++i)
                sum += (double) x[(size_t) i] * y[(size_t) (i + lag)];

            if (best < 0 || sum > bestValue)
            {
                best = lag;
                bestValue = sum;
            }
        }

        double xx = 0.0, yy = 0.0;

        for (int i = start; i < end && best >= 0; ++i)
        {
            xx += (double) x[(size_t) i] * x[(size_t) i];
            yy += (double) y[(size_t) (i + best)] * y[(size_t) (i + best)];
        }

        normalisedPeak = (xx > 0.0 && yy > 0.0) ? bestValue / std::sqrt (xx * yy) : 0.0;
        return best;
    }

    /** Largest |y[i + lag] - x[i]| over [start, end). */
    double maxDifference (const std::vector<float>& x, const std::vector<float>& y, int start, int end, int lag)
    {
        double worst = 0.0;

        for (int i = start; i < end; ++i)
            worst = std::max (worst, (double) std::abs (y[(size_t) (i + lag)] - x[(size_t) i]));

        return worst;
    }

    struct Checks
    {
        int failures = 0;

        void expect (bool ok, const std::string& what, const std::string& measured)
        {
            std::printf ("  %s %s (%s)\n", ok ? "ok:  " : "FAIL:", what.c_str(), measured.c_str());

            if (! ok)
                ++failures;
        }
    };

    std::string format (const char* f, double a, double b = 0.0, double c = 0.0)
    {
        char text[256];
        std::snprintf (text, sizeof (text), f, a, b, c);
        return text;
    }

    //==============================================================================
    // JACK plumbing.

    /** A client name of this run: the role and our process ID. */
    std::string ownClientName (const char* role)
    {
        return std::string ("tesmar_e2e_") + role + "_" + std::to_string ((long) getpid());
    }

    jack_client_t* openClient (const std::string& name)
    {
        jack_status_t status {};
        auto* client = jack_client_open (name.c_str(), JackNoStartServer, &status);

        if (client == nullptr)
            std::fprintf (stderr, "jack: cannot open client \"%s\" (status 0x%x); is the JACK server \"%s\" running?\n",
                          name.c_str(), (unsigned) status,
                          std::getenv ("JACK_DEFAULT_SERVER") != nullptr ? std::getenv ("JACK_DEFAULT_SERVER") : "default");

        return client;
    }

    bool portExists (jack_client_t* client, const std::string& name)
    {
        return jack_port_by_name (client, name.c_str()) != nullptr;
    }

    std::vector<std::string> portNamesOf (jack_client_t* client, const std::string& clientName)
    {
        std::vector<std::string> names;

        if (const char** ports = jack_get_ports (client, nullptr, nullptr, 0))
        {
            for (int i = 0; ports[i] != nullptr; ++i)
                if (std::string (ports[i]).rfind (clientName + ":", 0) == 0)
                    names.emplace_back (ports[i]);

            jack_free (ports);
        }

        return names;
    }

    bool connect (jack_client_t* client, const std::string& from, const std::string& to)
    {
        const auto result = jack_connect (client, from.c_str(), to.c_str());

        if (result != 0 && result != EEXIST)
        {
            std::fprintf (stderr, "jack: cannot connect %s -> %s (error %d)\n", from.c_str(), to.c_str(), result);
            return false;
        }

        return true;
    }

    /** Removes every connection into an input port that does not come from the given source. */
    void keepOnlySource (jack_client_t* client, const std::string& input, const std::string& source)
    {
        auto* port = jack_port_by_name (client, input.c_str());

        if (port == nullptr)
            return;

        if (const char** sources = jack_port_get_all_connections (client, port))
        {
            for (int i = 0; sources[i] != nullptr; ++i)
                if (source != sources[i])
                    jack_disconnect (client, sources[i], input.c_str());

            jack_free (sources);
        }
    }

    void sleepMs (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    /** Stops playing and recording, and waits until every callback that may have seen the
        transport armed has finished (each client completes two more cycles), so the main thread
        may touch the buffers. */
    bool disarm (Transport& t)
    {
        t.armed.store (false);
        const auto player = t.playerCycles.load(), recorder = t.recorderCycles.load();

        for (int i = 0; i < 250; ++i)
        {
            if (t.playerCycles.load() - player >= 2 && t.recorderCycles.load() - recorder >= 2)
                return true;

            sleepMs (20);
        }

        std::fprintf (stderr, "jack: the probe's clients stopped running (no JACK cycle for 5 s)\n");
        return false;
    }

    /** Puts a signal (the same length on every channel) into the transport to be played. */
    void load (Transport& t, const std::vector<float>* signals)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (signals[ch].begin(), signals[ch].end(), t.play[ch].begin());

        t.playLength.store ((int) signals[0].size());
    }

    /** Plays the loaded signal once, records recordLength samples and waits for the recording
        (bounded). */
    bool playAndRecord (Transport& t, int recordLength, int timeoutMs)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (t.record[ch].begin(), t.record[ch].end(), 0.0f);

        t.recordLength.store (recordLength);
        t.skippedCycles.store (0);
        t.recordedUpTo.store (0);
        t.started.store (false);
        t.armed.store (true);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (t.recordedUpTo.load() < recordLength)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                disarm (t);
                std::fprintf (stderr, "jack: the recording did not complete within %d ms (reached %lld of %d samples);"
                                      " is the JACK graph running?\n",
                              timeoutMs, (long long) t.recordedUpTo.load(), recordLength);
                return false;
            }

            sleepMs (20);
        }

        return disarm (t);
    }

    void writeWav (const char* path, const std::vector<const std::vector<float>*>& channels, int sampleRate)
    {
        auto* file = std::fopen (path, "wb");

        if (file == nullptr)
            return;

        const auto numFrames = (uint32_t) channels.front()->size();
        const auto numChans = (uint16_t) channels.size();
        const uint32_t dataBytes = numFrames * numChans * 4;

        auto put32 = [file] (uint32_t v) { std::fwrite (&v, 4, 1, file); };
        auto put16 = [file] (uint16_t v) { std::fwrite (&v, 2, 1, file); };

        std::fwrite ("RIFF", 1, 4, file); put32 (36 + dataBytes); std::fwrite ("WAVE", 1, 4, file);
        std::fwrite ("fmt ", 1, 4, file); put32 (16); put16 (3); put16 (numChans);
        put32 ((uint32_t) sampleRate); put32 ((uint32_t) sampleRate * numChans * 4); put16 ((uint16_t) (numChans * 4)); put16 (32);
        std::fwrite ("data", 1, 4, file); put32 (dataBytes);

        for (uint32_t i = 0; i < numFrames; ++i)
            for (auto* c : channels)
                std::fwrite (&(*c)[i], 4, 1, file);

        std::fclose (file);
    }

    //==============================================================================
    int waitPorts (const std::string& clientName, double timeoutSeconds)
    {
        auto* client = openClient (ownClientName ("probe"));

        if (client == nullptr)
            return 2;

        const std::string wanted[] = { clientName + ":in_1", clientName + ":in_2", clientName + ":out_1", clientName + ":out_2" };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds ((int) (timeoutSeconds * 1000));

        for (;;)
        {
            bool all = true;

            for (const auto& name : wanted)
                all = all && portExists (client, name);

            if (all)
            {
                for (const auto& name : portNamesOf (client, clientName))
                {
                    auto* port = jack_port_by_name (client, name.c_str());
                    std::printf ("port %s (%s)\n", name.c_str(), (jack_port_flags (port) & JackPortIsInput) ? "input" : "output");
                }

                jack_client_close (client);
                return 0;
            }

            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf (stderr, "jack: after %.0f s the ports of \"%s\" are not all there; it has:", timeoutSeconds, clientName.c_str());

                for (const auto& name : portNamesOf (client, clientName))
                    std::fprintf (stderr, " %s", name.c_str());

                std::fprintf (stderr, "\n");
                jack_client_close (client);
                return 1;
            }

            sleepMs (50);
        }
    }

    //==============================================================================
    int measure (const std::string& clientName, bool expectBypassed, int expectedLatency, const char* wavPath)
    {
        Transport transport;
        Side player, recorder;
        player.transport = recorder.transport = &transport;

        const auto playerName = ownClientName ("player"), recorderName = ownClientName ("recorder");
        player.client = openClient (playerName);
        recorder.client = openClient (recorderName);

        if (player.client == nullptr || recorder.client == nullptr)
            return 2;

        const auto sampleRate = (int) jack_get_sample_rate (player.client);
        const Programme programme (sampleRate);
        const int maxLag = 4096;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto suffix = std::to_string (ch + 1);
            player.ports[ch] = jack_port_register (player.client, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            recorder.ports[ch] = jack_port_register (recorder.client, ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

            if (player.ports[ch] == nullptr || recorder.ports[ch] == nullptr)
            {
                std::fprintf (stderr, "jack: cannot register the probe's ports\n");
                return 2;
            }

            transport.play[ch].assign ((size_t) programme.length, 0.0f);
            transport.record[ch].assign ((size_t) (programme.length + maxLag), 0.0f);
        }

        jack_set_process_callback (player.client, playerProcess, &player);
        jack_set_process_callback (recorder.client, recorderProcess, &recorder);

        if (jack_activate (player.client) != 0 || jack_activate (recorder.client) != 0)
        {
            std::fprintf (stderr, "jack: cannot activate the probe's clients\n");
            return 2;
        }

        auto playerPort = [&playerName] (int ch) { return playerName + ":out_" + std::to_string (ch + 1); };
        auto recorderPort = [&recorderName] (int ch) { return recorderName + ":in_" + std::to_string (ch + 1); };
        auto programIn = [&clientName] (int ch) { return clientName + ":in_" + std::to_string (ch + 1); };
        auto programOut = [&clientName] (int ch) { return clientName + ":out_" + std::to_string (ch + 1); };
        const int timeoutMs = 1000 * 20 + programme.length * 1000 / sampleRate * 4;

        std::printf ("JACK: %d Hz, %u-sample periods\n", sampleRate, (unsigned) jack_get_buffer_size (player.client));

        // Calibration: player straight into the recorder. Whatever delay shows here is JACK's own.
        int baseline = 0;
        {
            // The loud noise burst alone, with silence around it.
            const auto& burst = programme.burst;
            const auto padding = sampleRate / 20;
            std::vector<float> calibration ((size_t) (burst.end - burst.start + 2 * padding), 0.0f);
            std::copy (programme.samples[0].begin() + burst.start, programme.samples[0].begin() + burst.end,
                       calibration.begin() + padding);

            const std::vector<float> both[numChannels] = { calibration, calibration };
            load (transport, both);

            for (int ch = 0; ch < numChannels; ++ch)
                if (! connect (player.client, playerPort (ch), recorderPort (ch)))
                    return 2;

            sleepMs (200);

            if (! playAndRecord (transport, (int) calibration.size() + maxLag, timeoutMs))
                return 2;

            double peak = 0.0;
            baseline = bestLag (calibration, transport.record[0], padding, padding + burst.end - burst.start, maxLag, peak);
            std::printf ("calibration (probe to probe): %d samples, correlation %.4f, %d skipped cycles\n",
                         baseline, peak, transport.skippedCycles.load());

            if (peak < 0.999)
            {
                std::fprintf (stderr, "jack: the calibration run did not come back intact (correlation %.4f)\n", peak);
                return 2;
            }

            for (int ch = 0; ch < numChannels; ++ch)
                jack_disconnect (player.client, playerPort (ch).c_str(), recorderPort (ch).c_str());
        }

        // Through the program: our signal is the only thing feeding its inputs. The new
        // connections are made before the old ones are dropped so that its ports never go
        // unconnected (which would make it restart its audio device).
        load (transport, programme.samples);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (! connect (player.client, playerPort (ch), programIn (ch))
                || ! connect (player.client, programOut (ch), recorderPort (ch)))
                return 2;

            keepOnlySource (player.client, programIn (ch), playerPort (ch));
        }

        sleepMs (500);

        if (! playAndRecord (transport, programme.length + maxLag, timeoutMs))
            return 2;

        const auto skipped = transport.skippedCycles.load();

        if (wavPath != nullptr)
            writeWav (wavPath, { &transport.play[0], &transport.play[1], &transport.record[0], &transport.record[1] }, sampleRate);

        jack_deactivate (player.client);
        jack_deactivate (recorder.client);
        jack_client_close (player.client);
        jack_client_close (recorder.client);

        // Analysis, per channel.
        Checks checks;
        checks.expect (skipped == 0, "JACK ran every cycle while recording", format ("%.0f skipped cycles", skipped));
        const auto tol = 0.5;   // dB

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& x = programme.samples[ch];
            const auto& y = transport.record[ch];
            double peak = 0.0;
            const auto lag = bestLag (x, y, programme.burst.start, programme.burst.end, maxLag, peak);
            const auto latency = lag - baseline;

            std::printf ("channel %d: measured delay %d samples through the program, %d of them the program's"
                         " (correlation %.5f)\n", ch + 1, lag, latency, peak);
            std::printf ("  %-12s %-15s %10s %10s %8s\n", "segment", "samples", "in dBFS", "out dBFS", "gain dB");

            for (const auto* s : { &programme.silence, &programme.quiet, &programme.tone, &programme.quietAgain,
                                   &programme.burst, &programme.tail })
            {
                const auto in = rmsDb (x, s->start, s->end);
                const auto out = rmsDb (y, s->start, s->end, lag);
                std::printf ("  %-12s %6d-%-8d %10.1f %10.1f %8.1f\n", s->name, s->start, s->end, in, out,
                             in > -300.0 && out > -300.0 ? out - in : 0.0);
            }

            const auto label = "channel " + std::to_string (ch + 1) + ": ";
            checks.expect (latency == expectedLatency, label + "the program delays its input by its latency",
                           format ("%.0f samples, expected %.0f", latency, expectedLatency));

            if (lag < 0)
                continue;

            // The steady part of the loud noise burst passes unchanged, apart from the delay.
            const auto settle = sampleRate / 20;
            const auto burstError = maxDifference (x, y, programme.burst.start + settle, programme.burst.end, lag);
            checks.expect (burstError < 1.0e-3, label + "a loud signal comes out as the delayed input",
                           format ("largest difference %.2g", burstError));

            const auto silentOut = rmsDb (y, programme.silence.start, programme.silence.end, lag);
            checks.expect (silentOut < -120.0, label + "silence stays silent", format ("%.1f dBFS", silentOut));

            const auto toneGain = rmsDb (y, programme.tone.start + settle, programme.tone.end, lag)
                                - rmsDb (x, programme.tone.start + settle, programme.tone.end);
            checks.expect (std::abs (toneGain) < tol, label + "a loud tone passes at unity gain", format ("%.2f dB", toneGain));

            // The look-ahead opens the gate before the tone arrives: its first 2 ms are not cut.
            const auto onset = sampleRate / 500;
            const auto onsetGain = rmsDb (y, programme.tone.start, programme.tone.start + onset, lag)
                                 - rmsDb (x, programme.tone.start, programme.tone.start + onset);
            checks.expect (onsetGain > -1.0, label + "the tone's first 2 ms come through", format ("%.2f dB", onsetGain));

            // Quiet noise: half a second of each stretch, ending 10 ms before the loud signal
            // that follows it (whose look-ahead opens the gate early).
            auto quietWindowGain = [&] (const Segment& s)
            {
                const auto end = s.end - sampleRate / 100;
                return rmsDb (y, end - sampleRate / 2, end, lag) - rmsDb (x, end - sampleRate / 2, end);
            };
            const auto quietGain = quietWindowGain (programme.quiet);
            const auto quietAgainGain = quietWindowGain (programme.quietAgain);

            if (expectBypassed)
            {
                const auto error = maxDifference (x, y, 0, programme.length, lag);
                checks.expect (error < 1.0e-5, label + "bypassed: the whole output is the delayed input",
                               format ("largest difference %.2g", error));
                checks.expect (std::abs (quietGain) < tol && std::abs (quietAgainGain) < tol,
                               label + "bypassed: quiet noise is not gated",
                               format ("%.2f dB before the tone, %.2f dB after it", quietGain, quietAgainGain));
            }
            else
            {
                checks.expect (quietGain < -40.0, label + "the gate is closed on quiet noise from the start",
                               format ("%.1f dB", quietGain));
                checks.expect (quietAgainGain < -40.0, label + "the gate closes again once the tone has stopped",
                               format ("%.1f dB", quietAgainGain));
            }
        }

        std::printf ("%s\n", checks.failures == 0 ? "measure: all checks passed" : "measure: some checks FAILED");
        return checks.failures == 0 ? 0 : 1;
    }

    int usage()
    {
        std::fprintf (stderr, "usage: tesmar_e2e_jack wait-ports CLIENT TIMEOUT_SECONDS\n"
                              "       tesmar_e2e_jack measure CLIENT --expect gating|bypassed --latency SAMPLES [--wav FILE]\n");
        return 2;
    }
}

int main (int argc, char** argv)
{
    if (argc >= 4 && std::strcmp (argv[1], "wait-ports") == 0)
        return waitPorts (argv[2], std::atof (argv[3]));

    if (argc >= 3 && std::strcmp (argv[1], "measure") == 0)
    {
        const std::string client = argv[2];
        std::string expect;
        int latency = -1;
        const char* wav = nullptr;

        for (int i = 3; i + 1 < argc; i += 2)
        {
            const std::string option = argv[i];

            if (option == "--expect")        expect = argv[i + 1];
            else if (option == "--latency")  latency = std::atoi (argv[i + 1]);
            else if (option == "--wav")      wav = argv[i + 1];
            else                             return usage();
        }

        if ((expect != "gating" && expect != "bypassed") || latency < 0)
            return usage();

        return measure (client, expect == "bypassed", latency, wav);
    }

    return usage();
}
