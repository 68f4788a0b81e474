#include "PluginProcessor.h"
#include "ParameterIDs.h"

// Placeholder processor: buses and an empty parameter layout, audio passes through.
TesmarGateAudioProcessor::TesmarGateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
}

TesmarGateAudioProcessor::~TesmarGateAudioProcessor() = default;

const juce::String TesmarGateAudioProcessor::getName() const { return "Tesmar Denoiser"; }
void TesmarGateAudioProcessor::prepareToPlay (double, int) {}
void TesmarGateAudioProcessor::releaseResources() {}
void TesmarGateAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double TesmarGateAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TesmarGateAudioProcessor::acceptsMidi() const { return false; }
bool TesmarGateAudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* TesmarGateAudioProcessor::getBypassParameter() const { return bypassParameter; }
juce::AudioProcessorEditor* TesmarGateAudioProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }
bool TesmarGateAudioProcessor::hasEditor() const { return true; }
int TesmarGateAudioProcessor::getNumPrograms() { return 1; }
int TesmarGateAudioProcessor::getCurrentProgram() { return 0; }
void TesmarGateAudioProcessor::setCurrentProgram (int) {}
const juce::String TesmarGateAudioProcessor::getProgramName (int) { return "Default"; }
void TesmarGateAudioProcessor::changeProgramName (int, const juce::String&) {}
void TesmarGateAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void TesmarGateAudioProcessor::setStateInformation (const void*, int) {}
bool TesmarGateAudioProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }
void TesmarGateAudioProcessor::updateParameters() {}

juce::AudioProcessorValueTreeState::ParameterLayout TesmarGateAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIDs::bypass, ParameterIDs::versionHint }, "Bypass", false));
    return layout;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TesmarGateAudioProcessor();
}
