#include "VModalWindowOrder.h"

#include "VForegroundWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace VModalWindowOrder
{
namespace
{
// Message thread only.
bool restackPosted = false;
} // namespace

void restack()
{
    auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (modal == nullptr)
        return;
    std::vector<juce::ComponentPeer*> peers;   // from the top down
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
    {
        auto* component = modal->getModalComponent (i);
        auto* peer = component != nullptr ? component->getPeer() : nullptr;
        // A hidden one (a window its successor replaced for a while) is left as it is.
        if (peer != nullptr && component->isVisible() && std::find (peers.begin(), peers.end(), peer) == peers.end())
            peers.push_back (peer);
    }
    if (peers.empty())
        return;
    // Without a window manager nothing answers the framework's request to raise the upper one. It
    // goes up first: a window raised after the others were put below it would leave them where
    // they were, under whatever covered it (the main window a floating window had taken along).
    VForegroundWindow::raiseIfCoveredWithoutWindowManager (peers.front()->getNativeHandle());
    for (size_t i = 1; i < peers.size(); ++i)
    {
       #if JUCE_LINUX || JUCE_BSD
        // Asked from the upper window's side, the lower one ends directly behind it.
        peers[i - 1]->toBehind (peers[i]);
       #else
        peers[i]->toBehind (peers[i - 1]);
       #endif
    }
}

void restackSoon()
{
    if (std::exchange (restackPosted, true))
        return;
    if (! juce::MessageManager::callAsync ([]
                                          {
                                              restackPosted = false;
                                              restack();
                                          }))
        restackPosted = false;
}
} // namespace VModalWindowOrder
