#include "PluginProcessor.h"
#include "ParameterIDs.h"
#include "PluginEditor.h"
#include "StateNumbers.h"
#include "XmlParseGuard.h"

#include <cmath>
#include <limits>

namespace
{
    /** The type of the parameter tree's state and the root tag of a saved state. */
    constexpr const char* stateType = "PARAMS";

    /** The type of a parameter's child in the state, and its two properties. */
    constexpr const char* paramType = "PARAM";
    constexpr const char* idProperty = "id";
    constexpr const char* valueProperty = "value";

    /** The latency of a look-ahead: lround (ms × 0.001 × sample rate) in double precision. */
    int lookaheadSamples (float lookaheadMs, double sampleRate)
    {
        return (int) std::lround ((double) lookaheadMs * 0.001 * sampleRate);
    }

    /** True when the state, saved with every parameter's value at the longest text a number
        takes and with a window size chosen, is one that a restore takes. Only then does every
        later save of it restore too, whatever the parameters and the window size are by then:
        the framework's writer may make a restored state longer than it came (it writes every
        character beyond ASCII, and some others, as a reference), and a restore adds values and
        children. */
    bool savesWithinLimits (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
    {
        auto largest = state.createCopy();
        const auto longestValue = juce::String::repeatedString ("0", StateLimits::valueTextBytes);

        for (auto child : largest)
            if (parameters.getParameter (child.getProperty (idProperty).toString()) != nullptr)
                child.setProperty (valueProperty, longestValue, nullptr);

        if (largest.getProperty (StateIDs::uiSizePercent).toString().length() < 3)
            largest.setProperty (StateIDs::uiSizePercent, 100, nullptr);

        juce::MemoryBlock saved;

        if (auto xml = largest.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, saved);

        return saved.getSize() > 9
            && XmlParseGuard::isSafeToParse (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    }

    /** The raw value of a parameter as the tree holds it: the unit of its label, a choice's
        index, or 0/1 for a switch. One atomic load (audio thread). */
    float rawValue (const juce::AudioProcessorValueTreeState& tree, const char* parameterID)
    {
        return tree.getRawParameterValue (parameterID)->load();
    }
}

//==============================================================================
TesmarGateAudioProcessor::TesmarGateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, juce::Identifier (stateType), createParameterLayout())
{
    bypassParameter = parameters.getParameter (ParameterIDs::bypass);
}

TesmarGateAudioProcessor::~TesmarGateAudioProcessor() = default;

//==============================================================================
const juce::String TesmarGateAudioProcessor::getName() const                     { return "Tesmar Denoiser"; }
void TesmarGateAudioProcessor::releaseResources()                                {}
double TesmarGateAudioProcessor::getTailLengthSeconds() const                    { return 0.0; }
bool TesmarGateAudioProcessor::acceptsMidi() const                               { return false; }
bool TesmarGateAudioProcessor::producesMidi() const                              { return false; }
juce::AudioProcessorParameter* TesmarGateAudioProcessor::getBypassParameter() const { return bypassParameter; }
juce::AudioProcessorEditor* TesmarGateAudioProcessor::createEditor()             { return new TesmarGateAudioProcessorEditor (*this); }
bool TesmarGateAudioProcessor::hasEditor() const                                 { return true; }
int TesmarGateAudioProcessor::getNumPrograms()                                   { return 1; }
int TesmarGateAudioProcessor::getCurrentProgram()                                { return 0; }
void TesmarGateAudioProcessor::setCurrentProgram (int)                           {}
const juce::String TesmarGateAudioProcessor::getProgramName (int)                { return "Default"; }
void TesmarGateAudioProcessor::changeProgramName (int, const juce::String&)      {}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout TesmarGateAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addFloat = [&layout] (const char* id, const char* name,
                                     float start, float end, float interval, float skew,
                                     float defaultValue, const char* label)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, ParameterIDs::versionHint },
            name,
            juce::NormalisableRange<float> (start, end, interval, skew, false),
            defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label)));
    };

    addFloat (ParameterIDs::threshold,  "Threshold",    -90.0f,    0.0f, 0.1f,  1.0f,  -55.0f, "dB");
    addFloat (ParameterIDs::range,      "Range",          0.0f,   90.0f, 0.1f,  1.0f,   70.0f, "dB");
    addFloat (ParameterIDs::hysteresis, "Hysteresis",     0.0f,   12.0f, 0.1f,  1.0f,    3.0f, "dB");
    addFloat (ParameterIDs::attack,     "Attack",         0.05f,  20.0f, 0.01f, 0.4f,    1.0f, " ms");
    addFloat (ParameterIDs::hold,       "Hold",           0.0f,  500.0f, 1.0f,  0.5f,   20.0f, " ms");
    addFloat (ParameterIDs::release,    "Release",       20.0f, 2000.0f, 1.0f,  0.4f,  400.0f, " ms");
    addFloat (ParameterIDs::lookahead,  "Lookahead",      0.0f,   10.0f, 0.1f,  1.0f,    3.0f, " ms");
    addFloat (ParameterIDs::schp,       "SC High Pass",  20.0f,  500.0f, 1.0f,  0.5f,  120.0f, "Hz");
    addFloat (ParameterIDs::detector,   "Detector",       1.0f,   30.0f, 0.1f,  1.0f,    8.0f, " ms");
    addFloat (ParameterIDs::adapt,      "Adapt",          0.0f,  100.0f, 1.0f,  1.0f,  100.0f, "%");

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParameterIDs::mode, ParameterIDs::versionHint },
        "Mode",
        juce::StringArray { "Transparent", "Hard" },
        0,
        juce::AudioParameterChoiceAttributes()));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParameterIDs::scsource, ParameterIDs::versionHint },
        "Detect",
        juce::StringArray { "Internal", "Sidechain" },
        0,
        juce::AudioParameterChoiceAttributes()));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParameterIDs::bypass, ParameterIDs::versionHint },
        "Bypass",
        false,
        juce::AudioParameterBoolAttributes()));

    return layout;
}

//==============================================================================
void TesmarGateAudioProcessor::updateParameters()
{
    const auto threshold  = rawValue (parameters, ParameterIDs::threshold);
    const auto range      = rawValue (parameters, ParameterIDs::range);
    const auto hysteresis = rawValue (parameters, ParameterIDs::hysteresis);
    const auto attack     = rawValue (parameters, ParameterIDs::attack);
    const auto hold       = rawValue (parameters, ParameterIDs::hold);
    const auto release    = rawValue (parameters, ParameterIDs::release);
    const auto lookahead  = rawValue (parameters, ParameterIDs::lookahead);
    const auto schp       = rawValue (parameters, ParameterIDs::schp);
    const auto detector   = rawValue (parameters, ParameterIDs::detector);
    const auto adapt      = rawValue (parameters, ParameterIDs::adapt);
    const auto mode       = rawValue (parameters, ParameterIDs::mode);

    gate.thresholdDb  = threshold;
    gate.hysteresisDb = hysteresis;
    gate.rangeDb      = range;
    gate.attackMs     = attack;
    gate.holdMs       = hold;
    gate.releaseMs    = release;
    gate.lookaheadMs  = lookahead;
    gate.scHighPassHz = schp;
    gate.detectorMs   = detector;
    gate.adaptAmount  = adapt * 0.01f;
    gate.hardMode     = mode > 0.5f;

    gate.updateCoefficients();

    gate.bypassTarget = rawValue (parameters, ParameterIDs::bypass) > 0.5f ? 1.0f : 0.0f;
}

void TesmarGateAudioProcessor::updateLatency()
{
    setLatencySamples (lookaheadSamples (gate.lookaheadMs, gate.sampleRate));
}

void TesmarGateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    gate.prepare (sampleRate, juce::jmax (1, getMainBusNumOutputChannels()));
    sidechainScratch.setSize (2, juce::jmax (1, maximumExpectedSamplesPerBlock), false, true, true);

    updateParameters();

    // Playback starts in the bypass state the parameter asks for, with no fade.
    const auto bypassed = rawValue (parameters, ParameterIDs::bypass) > 0.5f ? 1.0f : 0.0f;
    gate.bypassTarget = bypassed;
    gate.bypassMix.store (bypassed, std::memory_order_relaxed);

    gate.reset();
    updateLatency();
}

void TesmarGateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    updateParameters();
    updateLatency();

    auto main = getBusBuffer (buffer, false, 0);
    const auto numSamples = buffer.getNumSamples();

    const auto sidechainSelected = rawValue (parameters, ParameterIDs::scsource) > 0.5f;
    const auto* sidechainBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;

    if (sidechainSelected && sidechainBus != nullptr && sidechainBus->getNumberOfChannels() > 0)
    {
        const auto sidechain = getBusBuffer (buffer, true, 1);
        const auto numToCopy = juce::jmin (sidechainScratch.getNumChannels(), sidechain.getNumChannels());

        // Grows only for a block longer than prepared: the one allocation the audio road allows.
        if (sidechainScratch.getNumSamples() < numSamples)
            sidechainScratch.setSize (sidechainScratch.getNumChannels(), numSamples, false, true, true);

        for (int ch = 0; ch < numToCopy; ++ch)
            sidechainScratch.copyFrom (ch, 0, sidechain, ch, 0, numSamples);

        juce::AudioBuffer<float> view (sidechainScratch.getArrayOfWritePointers(),
                                       juce::jmax (1, numToCopy),
                                       numSamples);
        gate.process (main, &view);
    }
    else
    {
        gate.process (main, nullptr);
    }

    for (int ch = getMainBusNumOutputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

bool TesmarGateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        if (! (sidechain.isDisabled()
               || sidechain == juce::AudioChannelSet::mono()
               || sidechain == juce::AudioChannelSet::stereo()))
            return false;
    }

    return true;
}

//==============================================================================
void TesmarGateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;

    {
        const juce::ScopedLock lock (stateLock);
        state = parameters.copyState();
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TesmarGateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // The text that the framework's XML parser would read (the length field and the bytes
    // present, whichever is shorter, up to the first zero byte) is checked first, and refused
    // unless the parser and the value tree handle it safely, in linear time, and the next save
    // writes it back as it came. Only that text is handed on, so that the framework does not
    // copy whatever may follow it.
    const auto* bytes = static_cast<const char*> (data);
    const auto lengthField = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (lengthField <= 0)
        return;

    const auto checked = XmlParseGuard::examine (bytes + 8, juce::jmin (lengthField, sizeInBytes - 8));

    if (! checked.safe)
        return;

    const auto xml = getXmlFromBinary (data, 8 + checked.textLength);

    // The root tag is compared without regard to letter case: "params" is accepted, and the
    // restored tree keeps the tag as written.
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    // Every child that names a parameter gets, in place of the text it came with, the number the
    // parameter will take from it: the text read by our own reader (the framework's has undefined
    // behaviour on some texts) and brought into the parameter's range and steps. The parameter
    // tree then never reads a restored text itself, and the next save writes the value as it
    // writes every other. A child without "value", or whose "value" is not a number (which
    // would make the parameter itself not a number), sets the parameter's default. A parameter
    // without a child keeps its current value, in a child appended at the end (on its own, the
    // parameter tree would set it to its default).
    for (auto child : newState)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (child.getProperty (idProperty).toString()));

        if (parameter == nullptr)
            continue;

        const auto* text = child.getPropertyPointer (valueProperty);
        const auto number = text != nullptr ? StateNumbers::toDouble (*text) : std::numeric_limits<double>::quiet_NaN();
        const auto value = std::isnan (number) ? parameter->getDefaultValue()
                                               : parameter->convertTo0to1 ((float) number);

        child.setProperty (valueProperty, parameter->convertFrom0to1 (value), nullptr);
    }

    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || newState.getChildWithProperty (idProperty, ranged->paramID).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (ranged->paramID)->load(), nullptr);
        newState.appendChild (child, nullptr);
    }

    if (! savesWithinLimits (newState, parameters))
        return;

    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (newState);
}

void TesmarGateAudioProcessor::setUiSizePercent (int percent)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (StateIDs::uiSizePercent, percent, nullptr);
}

juce::var TesmarGateAudioProcessor::getUiSizePercent() const
{
    const juce::ScopedLock lock (stateLock);
    return parameters.state.getProperty (StateIDs::uiSizePercent);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TesmarGateAudioProcessor();
}
