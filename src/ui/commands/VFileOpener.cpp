#include "ui/commands/VFileOpener.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"

#include <algorithm>

VFileOpener::VFileOpener (VAudioEngine& engineToUse) : engine (engineToUse)
{
    engine.addObserver (this);
}

VFileOpener::~VFileOpener()
{
    engine.removeObserver (this);
}

bool VFileOpener::canOpen (const juce::StringArray& namedPaths) const
{
    return VPathOpener::canOpen (engine, namedPaths);
}

VAudioFile* VFileOpener::open (const VOpenPaths& what, VOpenRule rule, juce::StringArray* notOpened, LoadFailed loadFailed)
{
    auto* const currentBefore = engine.getCurrentFile();
    // A current file whose own load is still awaited keeps the files to fall back on beneath it.
    auto stillAwaited = currentBefore != nullptr && currentBefore == awaited ? fallbacks : juce::Array<VAudioFile*>();

    juce::Array<VAudioFile*> opened;
    const auto openOne = [this, &what, &opened] (const juce::String& path)
    {
        auto* file = engine.openFile (path, what.format);
        if (file != nullptr)
            opened.add (file);
        return file != nullptr;
    };

    for (const auto& path : what.paths)
    {
        bool any = false;
        if (what.searched)
            for (const auto& file : VPathOpener::findFilesToOpen (engine, path))
                any = openOne (file.getFullPathName()) || any;
        else
            any = openOne (path);
        if (! any && notOpened != nullptr)
            notOpened->add (path);
    }

    if (loadFailed != nullptr)
        for (auto* file : opened)
            watchedLoads.push_back ({ file, file->getFilePath(), loadFailed });

    auto* const last = opened.getLast();
    const bool makeCurrent = rule == VOpenRule::lastOpened
                             || (rule == VOpenRule::lastOpenedIfNoneIsCurrent && engine.getCurrentFile() == nullptr);
    if (last != nullptr && makeCurrent)
        engine.setCurrentFile (last);

    // The file made current here (by the rule, or by the engine as the first file it holds) is
    // shown for good only once it has loaded.
    auto* const madeCurrent = engine.getCurrentFile();
    if (madeCurrent != currentBefore && opened.contains (madeCurrent))
    {
        if (currentBefore != nullptr)
            stillAwaited.add (currentBefore);
        for (auto* file : opened)
            if (file != madeCurrent)
                stillAwaited.add (file);
        awaited = madeCurrent;
        fallbacks = stillAwaited;
    }
    return last;
}

void VFileOpener::audioEngineFileStatusChanged (VAudioFile* file)
{
    if (file == nullptr)
        return;
    for (auto it = watchedLoads.begin(); it != watchedLoads.end();)
    {
        if (it->file != file || (file->getStatus() != statusReady && file->getStatus() != statusLoadFailed))
        {
            ++it;
            continue;
        }
        const auto ended = std::move (*it);
        it = watchedLoads.erase (it);
        if (file->getStatus() == statusLoadFailed)
            ended.loadFailed (ended.path, file->getLoadFailure());
    }
    if (file != awaited)
        return;
    if (file->getStatus() == statusReady)
        forget();
    else if (file->getStatus() == statusLoadFailed)
        showInsteadOf (*file);
}

void VFileOpener::showInsteadOf (VAudioFile& failed)
{
    // The failed document closes by itself; it is replaced before, so that the current file never
    // goes blank in between.
    while (! fallbacks.isEmpty())
    {
        auto* next = fallbacks.removeAndReturn (fallbacks.size() - 1);
        if (next == &failed || ! engine.isOpen (next) || next->getStatus() == statusLoadFailed)
            continue;
        // One still loading may fail in its turn.
        awaited = next->getStatus() == statusReady ? nullptr : next;
        if (awaited == nullptr)
            fallbacks.clear();
        engine.setCurrentFile (next);
        return;
    }
    forget();
}

void VFileOpener::audioEngineCurrentFileChanged()
{
    // Another file made current (by the user, or because the awaited one closed) settles it.
    if (awaited != nullptr && engine.getCurrentFile() != awaited)
        forget();
}

void VFileOpener::audioEngineFilesChanged()
{
    fallbacks.removeIf ([this] (VAudioFile* file) { return ! engine.isOpen (file); });
    watchedLoads.erase (std::remove_if (watchedLoads.begin(), watchedLoads.end(),
                                        [this] (const WatchedLoad& w) { return ! engine.isOpen (w.file); }),
                        watchedLoads.end());
}

void VFileOpener::forget()
{
    awaited = nullptr;
    fallbacks.clear();
}
