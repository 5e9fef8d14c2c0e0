#pragma once

#include <thread>
#include <vector>

/** Runs work (int channel) for channels 0 .. numChannels - 1, each on a thread of its own (the
    calling thread takes channel 0), and returns when all are done. For offline passes whose
    channels share no state; never on the audio thread. */
template <typename Work>
void runChannelsInParallel (int numChannels, Work&& work)
{
    std::vector<std::thread> helpers;
    for (int c = 1; c < numChannels; ++c)
        helpers.emplace_back ([&work, c] { work (c); });
    if (numChannels > 0)
        work (0);
    for (auto& helper : helpers)
        helper.join();
}
