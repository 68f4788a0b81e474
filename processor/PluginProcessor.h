#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "GateEngine.h"

/** The plug-in's audio processor: three buses ("Input", "Output" and a disabled "Sidechain"),
    the thirteen parameters in `parameters`, and the gate engine `gate` that does the work.
    The editor reaches `parameters` and `gate` directly and never calls the processor itself. */
class TesmarGateAudioProcessor final : public juce::AudioProcessor
{
public:
    TesmarGateAudioProcessor();
    ~TesmarGateAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;
    GateEngine gate;

private:
    /** Copies the parameter values into the engine and recomputes its coefficients (audio thread). */
    void updateParameters();

    juce::AudioProcessorParameter* bypassParameter = nullptr;
    juce::AudioBuffer<float> sidechainScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesmarGateAudioProcessor)
};
