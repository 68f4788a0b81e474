#pragma once

// Drives TesmarGateAudioProcessor the way a host does: parameter changes through the parameter
// objects (setValueNotifyingHost), bus layouts through setBusesLayout, state as raw bytes.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterIDs.h"
#include "PluginProcessor.h"

#include <string>

namespace processortest
{
    /** Sets a parameter to a value in its own units (dB, ms, a choice's index, 0/1) as a host
        would, through its normalised value. */
    inline void setParameter (TesmarGateAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The value the audio road reads for a parameter, in its own units. */
    inline float rawValue (const TesmarGateAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    /** Main input and output of the given set, and a side-chain input bus of the given set. */
    inline juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main,
                                                         const juce::AudioChannelSet& sidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (main);
        return layout;
    }

    /** The processor's saved state as bytes. */
    inline std::string saveState (TesmarGateAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block.getSize() == 0 ? std::string()
                                    : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    inline void restoreState (TesmarGateAudioProcessor& processor, const std::string& bytes)
    {
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    }

    /** A saved state in the framework's binary XML form: "VC2!", the little-endian length of the
        text, the text and a zero byte. Built here byte by byte, independently of the framework. */
    inline std::string binaryState (const std::string& xmlText)
    {
        std::string bytes = "VC2!";
        const auto length = (uint32_t) xmlText.size();

        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((char) ((length >> shift) & 0xff));

        bytes += xmlText;
        bytes.push_back ('\0');
        return bytes;
    }

    /** The default XML declaration and one space, as the saved state's text starts. */
    inline const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
}
