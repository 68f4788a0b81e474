#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test executable starts JUCE's message manager once, so tests may create components,
// timers and parameter trees on this (the message) thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
