#include "GateEngine.h"

// Placeholder until the engine lands: passes audio through unchanged.
void GateEngine::prepare (double, int) {}
void GateEngine::reset() {}
void GateEngine::updateCoefficients() {}
void GateEngine::process (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) {}
