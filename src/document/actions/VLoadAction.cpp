#include "document/actions/VLoadAction.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatManager.h"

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
    juce::AudioBuffer<float> block;
    for (int i = 0; i < numBlocks; ++i)
    {
        const auto position = (juce::int64) i * blockSize;
        const int n = (int) juce::jmin ((juce::int64) blockSize, length - position);
        if (n > 0)
        {
            block.setSize (channels, n, false, false, true);
            block.clear();
            // A reader that delivers fewer frames than it announced leaves silence.
            reader->read (&block, 0, n, position, true, true);
            if (! writeToOutputCache (block))
                break;
        }
        reportBlockProgress (i, numBlocks);
        if (shouldExit())
            break;
    }
    if (! closeOutputCache() || hasFailed())
        file->setStatus (statusLoadFailed);
}
