// Writes or checks the state fuzzer's seeds at the limits of what a saved state may hold, built by
// tests/processor/LimitStates.h: for each limit the state at it ("limit-NAME"), which a restore
// takes; where the limit is one of the state as saved, also the state one past it
// ("limit-NAME-one-past"), which the parser guard passes and only the restore's check of the state
// as saved refuses; and values of the most references filling the text ("limit-text-of-the-most-
// references"), the costliest accepted family the state benchmark has besides those.
//
// Usage: tesmar_limit_seeds write|check CORPUS_DIR
//   write  writes the seeds into the folder, replacing those there
//   check  fails unless the folder holds exactly these seeds, byte for byte, and each is taken or
//          refused as its name says: the seeds then follow the limits when they change
// Prints a line for each failure and ends with "N passed, N failed".

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "XmlParseGuard.h"
#include "processor/LimitStates.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    struct Seed
    {
        std::string name;
        std::string bytes;
        bool taken;
    };

    /** "TextLengthAsSaved" as "text-length-as-saved". */
    std::string fileNameFor (const std::string& caseName)
    {
        std::string name;

        for (const auto c : caseName)
        {
            if (c >= 'A' && c <= 'Z')
            {
                if (! name.empty())
                    name += '-';

                name += (char) (c - 'A' + 'a');
            }
            else
            {
                name += c;
            }
        }

        return name;
    }

    std::vector<Seed> seeds()
    {
        using processortest::binaryState;
        std::vector<Seed> result;

        for (const auto& c : limitstates::limitCases())
        {
            result.push_back ({ "limit-" + fileNameFor (c.name), binaryState (c.atTheLimit), true });

            if (c.limitOfTheStateAsSaved)
                result.push_back ({ "limit-" + fileNameFor (c.name) + "-one-past", binaryState (c.pastTheLimit), false });
        }

        result.push_back ({ "limit-text-of-the-most-references", binaryState (limitstates::mostReferences (10)), true });
        return result;
    }

    /** True when a new processor takes the state: the window size set as a number before is
        replaced with the text the state holds, or with none. */
    bool restoreTakes (const std::string& bytes)
    {
        TesmarGateAudioProcessor processor;
        processor.setUiSizePercent (-1);
        processor.setStateInformation (bytes.data(), (int) bytes.size());
        return ! processor.getUiSizePercent().isInt();
    }

    int write (const juce::File& folder)
    {
        if (! folder.createDirectory())
        {
            std::printf ("cannot make %s\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }

        for (const auto& seed : seeds())
        {
            const auto file = folder.getChildFile (seed.name);

            if (! file.replaceWithData (seed.bytes.data(), seed.bytes.size()))
            {
                std::printf ("cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }

            std::printf ("%s: %zu bytes\n", seed.name.c_str(), seed.bytes.size());
        }

        return 0;
    }

    int check (const juce::File& folder)
    {
        int passed = 0, failed = 0;
        const auto report = [&failed] (const std::string& name, const char* what)
        {
            std::printf ("%s: %s\n", name.c_str(), what);
            ++failed;
        };

        const auto expected = seeds();
        juce::StringArray expectedNames;

        for (const auto& seed : expected)
        {
            expectedNames.add (seed.name);
            juce::MemoryBlock onDisk;

            if (! folder.getChildFile (seed.name).loadFileAsData (onDisk))
                report (seed.name, "missing: run tesmar_limit_seeds write on the corpus folder");
            else if (onDisk != juce::MemoryBlock (seed.bytes.data(), seed.bytes.size()))
                report (seed.name, "differs from the state at the limit: run tesmar_limit_seeds write on the corpus folder");
            else if (restoreTakes (seed.bytes) != seed.taken)
                report (seed.name, seed.taken ? "refused by the restore" : "taken by the restore");
            else if (! seed.taken && ! XmlParseGuard::isSafeToParse (seed.bytes.data() + 8, (int) seed.bytes.size() - 8))
                report (seed.name, "refused by the parser guard, not by the check of the state as saved alone");
            else
                ++passed;
        }

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "limit-*"))
            if (! expectedNames.contains (file.getFileName()))
                report (file.getFileName().toStdString(), "a limit seed that no limit makes: remove it");

        std::printf ("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }
}

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::string mode = argc == 3 ? argv[1] : "";

    if (mode != "write" && mode != "check")
    {
        std::fprintf (stderr, "usage: tesmar_limit_seeds write|check CORPUS_DIR\n");
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    return mode == "write" ? write (folder) : check (folder);
}
