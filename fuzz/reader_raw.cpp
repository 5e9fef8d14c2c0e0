// Fuzzes the raw-data import: the first four bytes choose the channel count, the sample type and
// the data offset the user would enter; the rest is the file.
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const int bits[] = { 8, 16, 24, 32 };
    VAudioFileInfo info;
    info.codec = codecPCM;
    info.format = formatRawPCM;
    info.sampleRate = 44100;
    info.numChannels = 1 + data[0] % 8;
    info.bitsPerSample = bits[data[1] % 4];
    info.rawDataOffset = data[2] | (data[3] << 8);
    return klangorn::fuzz::fuzzReader (data + 4, size - 4, "pcm", info);
}
