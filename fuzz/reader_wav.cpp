// Fuzzes opening and reading a .wav file.
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return klangorn::fuzz::fuzzReader (data, size, "wav");
}
