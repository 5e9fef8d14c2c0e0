#include "document/actions/VLoadAction.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatManager.h"

#include <condition_variable>
#include <mutex>
#include <thread>

VLoadAction::VLoadAction (VAudioFile* owner)
    : VAction (owner, "Load")
{
    type = actionLoad;
    wholeFile = true;
}

std::unique_ptr<juce::AudioFormatReader> VLoadAction::createReader()
{
    return VAudioFormatManager().createReaderFor (*file);
}

void VLoadAction::run()
{
    if (file->getStatus() != statusNew)
        return;

    const auto name = juce::File (file->getFilePath()).getFileName();
    // A path that names no file (gone since it was opened, or a folder) is a failed load, not an
    // empty document.
    if (! file->hasUsablePath())
    {
        file->setStatus (statusLoadFailed);
        fail ("The file " + name.quoted() + " cannot be read.");
        return;
    }

    auto reader = createReader();
    if (reader == nullptr)
    {
        file->setStatus (statusLoadFailed);
        fail ("The file " + name.quoted() + " cannot be read.");
        return;
    }

    // Trusting a damaged header would size blocks from absurd values on this thread.
    if (! VAudioFile::isUsableFormat (reader->sampleRate, (int) juce::jmin (reader->numChannels, 1000u)))
    {
        file->setStatus (statusLoadFailed);
        fail ("The file " + name.quoted() + " has an unsupported sample rate or channel count.");
        return;
    }

    formatAfter = file->getInfo();
    const auto length = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    const int channels = (int) reader->numChannels;
    const int blockSize = getBlockSize (reader->sampleRate);
    const int numBlocks = getNumBlocks (length, blockSize);

    if (! openOutputCache (channels, formatAfter.sampleRate))
    {
        file->setStatus (statusLoadFailed);
        return;
    }

    file->setStatus (statusLoading);
    // Decoding overlaps the cache's work: while a writer thread interleaves, summarises and
    // writes block i, this one decodes block i + 1 into the other of two buffers.
    struct Slot
    {
        juce::AudioBuffer<float> block;
        bool full = false;
    };
    Slot slots[2];
    std::mutex mutex;
    std::condition_variable changed;
    bool decodingDone = false, writeFailed = false;

    std::thread writer ([&]
    {
        for (int i = 0;; ++i)
        {
            auto& slot = slots[i & 1];
            {
                std::unique_lock<std::mutex> l (mutex);
                changed.wait (l, [&] { return slot.full || decodingDone; });
                if (! slot.full)
                    return;
            }
            const bool written = writeToOutputCache (slot.block);
            {
                const std::lock_guard<std::mutex> l (mutex);
                slot.full = false;
                writeFailed = ! written;
            }
            changed.notify_all();
            if (! written)
                return;
        }
    });

    for (int i = 0; i < numBlocks; ++i)
    {
        auto& slot = slots[i & 1];
        {
            std::unique_lock<std::mutex> l (mutex);
            changed.wait (l, [&] { return ! slot.full || writeFailed; });
            if (writeFailed)
                break;
        }
        const auto position = (juce::int64) i * blockSize;
        const int n = (int) juce::jmin ((juce::int64) blockSize, length - position);
        if (n > 0)
        {
            slot.block.setSize (channels, n, false, false, true);
            slot.block.clear();
            // A reader that delivers fewer frames than it announced leaves silence.
            reader->read (&slot.block, 0, n, position, true, true);
            {
                const std::lock_guard<std::mutex> l (mutex);
                slot.full = true;
            }
            changed.notify_all();
        }
        reportBlockProgress (i, numBlocks);
        if (shouldExit())
            break;
    }
    {
        const std::lock_guard<std::mutex> l (mutex);
        decodingDone = true;
    }
    changed.notify_all();
    writer.join();
    if (! closeOutputCache() || hasFailed())
        file->setStatus (statusLoadFailed);
}
