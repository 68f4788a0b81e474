// A host saving and restoring the state on a thread of its own while the editor sets the window
// size and turns the threshold on the message thread, and the audio thread processes blocks.
// Run under ThreadSanitizer, which reports any unguarded access.

#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include "TestSignals.h"

#include <atomic>
#include <thread>

using processortest::saveState;

namespace
{
    /** Checks a saved state: well-formed, a "PARAMS" root with a valid window size and thirteen
        children. Returns an empty text when it is fine, else what is wrong. */
    std::string problemWith (const std::string& bytes)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());

        if (xml == nullptr)
            return "state does not parse";

        if (! xml->hasTagName ("PARAMS"))
            return "root is " + xml->getTagName().toStdString();

        const auto size = xml->getIntAttribute ("uiSizePercent");

        if (size != 50 && size != 75 && size != 100)
            return "uiSizePercent is " + xml->getStringAttribute ("uiSizePercent").toStdString();

        if (xml->getNumChildElements() != 13)
            return std::to_string (xml->getNumChildElements()) + " children";

        return {};
    }

    /** Lets every thread start its loop before any of them runs, so that they overlap. */
    struct StartLine
    {
        void arriveAndWait()
        {
            ++arrived;

            while (arrived.load() < 3)
                std::this_thread::yield();
        }

        std::atomic<int> arrived { 0 };
    };
}

TEST (StateConcurrency, HostSavesAndRestoresWhileEditorSetsWindowSizeAndAudioRuns)
{
    TesmarGateAudioProcessor processor;
    processor.setUiSizePercent (75);
    processor.prepareToPlay (48000.0, 256);

    constexpr int numSaves = 1500;
    std::atomic<bool> hostDone { false };
    std::atomic<int> audioBlocks { 0 }, sizeWrites { 0 };
    std::string hostProblem;
    int badSizeRead = 0;
    StartLine startLine;

    std::thread audio ([&]
    {
        auto buffer = testsignals::makeBuffer (testsignals::bursts ({}, 256), 2);
        juce::MidiBuffer midi;
        startLine.arriveAndWait();

        while (! hostDone.load())
        {
            processor.processBlock (buffer, midi);
            ++audioBlocks;
        }
    });

    std::thread host ([&]
    {
        startLine.arriveAndWait();

        for (int i = 0; i < numSaves && hostProblem.empty(); ++i)
        {
            const auto bytes = saveState (processor);
            hostProblem = problemWith (bytes);

            if (i % 10 == 0)
                processor.setStateInformation (bytes.data(), (int) bytes.size());
        }

        hostDone = true;
    });

    // This thread plays the editor on the message thread.
    startLine.arriveAndWait();
    auto* threshold = processor.parameters.getParameter (ParameterIDs::threshold);
    const int sizes[] = { 50, 75, 100 };

    for (int i = 0; ! hostDone.load(); ++i)
    {
        processor.setUiSizePercent (sizes[i % 3]);
        const auto current = (int) processor.getUiSizePercent();

        if (current != 50 && current != 75 && current != 100)
            badSizeRead = current;

        threshold->beginChangeGesture();
        threshold->setValueNotifyingHost ((float) (i % 90) / 90.0f);
        threshold->endChangeGesture();
        ++sizeWrites;
    }

    host.join();
    audio.join();

    EXPECT_EQ (hostProblem, "");
    EXPECT_EQ (badSizeRead, 0);
    EXPECT_GT (sizeWrites.load(), 0);
    EXPECT_GT (audioBlocks.load(), 0);
}
