#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "GateEngine.h"

/** The plug-in's audio processor: three buses ("Input", "Output" and a disabled "Sidechain"),
    the thirteen parameters in `parameters`, and the gate engine `gate` that does the work.
    The editor reaches `parameters` and `gate` directly and never calls the processor's audio or
    state operations; for the window size it keeps in the saved state it uses setUiSizePercent()
    and getUiSizePercent() below.

    Threads: construction, the editor and (in the standalone program) saving and restoring run on
    the message thread; a plug-in host may save or restore on a thread of its own. prepareToPlay()
    and processBlock() run on the audio side and take no lock.
*/
class TesmarGateAudioProcessor final : public juce::AudioProcessor
{
public:
    TesmarGateAudioProcessor();
    ~TesmarGateAudioProcessor() override;

    const juce::String getName() const override;

    /** Prepares the engine for the main output's channel count, sizes the side-chain scratch
        buffer, loads the parameters, starts closed with the bypass fade at its target and reports
        the look-ahead as latency. Never runs while processBlock() does. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Gates the main channels in place (audio thread): loads the parameters, reports a changed
        latency, detects from the side-chain when "scsource" selects it and the side-chain bus has
        channels, and silences every channel beyond the main output. MIDI passes untouched.
        No lock and no allocation, except that the side-chain scratch buffer grows when a block
        is longer than the size prepared. */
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

    /** Writes the parameter tree (values and root properties, "uiSizePercent" included) as the
        framework's binary XML. Any thread but the audio thread; holds the state lock while the
        tree is copied. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a state written by getStateInformation(); bytes that are not such a state, or
        that hold more than StateLimits allows, are ignored and change nothing. Time and memory
        linear in the bytes. Any thread but the audio thread; holds the state lock while the new
        tree is put in place. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Accepts mono or stereo with equal input and output, and a side-chain that is disabled,
        mono or stereo. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    /** The editor's window size in percent, kept as the "uiSizePercent" property of the root of
        the parameter tree and so saved with the state.

        Use these two instead of touching parameters.state's root properties directly: a host may
        save (or restore) the state on another thread while the editor sets the size, and both
        sides take the processor's state lock. Message thread or a host's thread, never the audio
        thread. The value is stored as given; the reader checks it. */
    void setUiSizePercent (int percent);

    /** The stored "uiSizePercent": void when none is stored, an int once set by
        setUiSizePercent(), or the text the restored state carried (such as "75"). */
    juce::var getUiSizePercent() const;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    GateEngine gate;

private:
    /** Copies the parameter values into the engine and recomputes its coefficients (audio thread,
        or inside prepareToPlay). */
    void updateParameters();

    /** Reports lround (look-ahead in ms × 0.001 × the engine's sample rate) samples as latency;
        the framework tells the host only when the value has changed. */
    void updateLatency();

    juce::AudioProcessorParameter* bypassParameter = nullptr;
    juce::AudioBuffer<float> sidechainScratch;

    /** Serialises the state's copy for saving, its replacement on restoring and the editor's
        access to "uiSizePercent". Taken only on the message thread and by a host saving or
        restoring, never on the audio thread. */
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesmarGateAudioProcessor)
};
