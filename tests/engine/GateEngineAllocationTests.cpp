// The engine allocates its delay lines when it is prepared and nothing at all while it gates.

#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "GateEngine.h"
#include "TestSignals.h"

TEST (GateEngineRealTime, ProcessMakesNoHeapAllocationWhilePrepareDoes)
{
    GateEngine engine;

    auto before = allocationCount();
    engine.prepare (48000.0, 2);
    // The nonzero count shows the counter sees this engine's allocations, so the zero at the end
    // means something.
    EXPECT_GT (allocationCount() - before, 0) << "the counter sees the delay lines being allocated";

    const int length = 48000;
    auto main = testsignals::makeBuffer ({ testsignals::bursts ({}, length), testsignals::noise (length, 0.01f, 4) });
    auto sidechain = testsignals::makeBuffer (testsignals::bursts ({ 48000.0, 800.0, 0.4f, 20.0, 60.0, 0.001f, 9 }, length), 2);
    juce::AudioBuffer<float> mainBlock, sidechainBlock;

    before = allocationCount();

    // 93 full blocks of 512; the final 384 samples are left out.
    for (int start = 0, block = 0; start + 512 <= length; start += 512, ++block)
    {
        // Settings and coefficients change between blocks, so updateCoefficients is measured as
        // well.
        engine.thresholdDb = block % 2 == 0 ? -40.0f : -50.0f;
        engine.hardMode = block % 3 == 0;
        engine.bypassTarget = block % 20 < 10 ? 0.0f : 1.0f;
        engine.updateCoefficients();

        // Views into the two full buffers, so no block buffer is made inside the measured loop.
        mainBlock.setDataToReferTo (main.getArrayOfWritePointers(), 2, start, 512);
        sidechainBlock.setDataToReferTo (sidechain.getArrayOfWritePointers(), 2, start, 512);
        // A side-chain on every fourth block covers both detector inputs.
        engine.process (mainBlock, block % 4 == 0 ? &sidechainBlock : nullptr);
    }

    EXPECT_EQ (allocationCount() - before, 0);
}
