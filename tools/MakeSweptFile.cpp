// Build step: writes the self test's sweep "Swept_float.wav" to the path given.
#include "document/conversion/VSweptTestSignal.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    if (! VSweptTestSignal::writeFile (juce::File (juce::String::fromUTF8 (argv[1]))))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
