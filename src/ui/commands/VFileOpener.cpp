#include "ui/commands/VFileOpener.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"

VFileOpener::VFileOpener (VAudioEngine& engineToUse) : engine (engineToUse) {}

bool VFileOpener::canOpen (const juce::StringArray& namedPaths) const
{
    return VPathOpener::canOpen (engine, namedPaths);
}

VAudioFile* VFileOpener::open (const VOpenPaths& what, VOpenRule rule, juce::StringArray* notOpened)
{
    VAudioFile* last = nullptr;
    const auto openOne = [this, &what, &last] (const juce::String& path)
    {
        auto* opened = engine.openFile (path, what.format);
        if (opened != nullptr)
            last = opened;
        return opened != nullptr;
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

    const bool makeCurrent = rule == VOpenRule::lastOpened
                             || (rule == VOpenRule::lastOpenedIfNoneIsCurrent && engine.getCurrentFile() == nullptr);
    if (last != nullptr && makeCurrent)
        engine.setCurrentFile (last);
    return last;
}
