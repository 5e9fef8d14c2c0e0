// Fuzzes the tag reader: the first byte chooses the kind of file TagLib takes the rest for.
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* extensions[] = { "mp3", "wav", "aiff", "flac", "ogg", "wma", "m4a" };
    constexpr auto count = sizeof (extensions) / sizeof (extensions[0]);
    static VAudioFormatManager manager;
    const auto* extension = extensions[data[0] % count];
    const auto path = klangorn::fuzz::inputPath (extension);
    if (klangorn::fuzz::writeInput (path, data + 1, size - 1))
        manager.readTags (path);
    juce::File (path).deleteFile();
    return 0;
}
