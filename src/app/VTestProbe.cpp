#include "VTestProbe.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int intervalMs = 100;

juce::String bounds (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + "\t" + juce::String (r.getY()) + "\t" + juce::String (r.getWidth()) + "\t"
         + juce::String (r.getHeight());
}
} // namespace

VTestProbe::VTestProbe (const juce::File& output) : file (output)
{
    startTimer (intervalMs);
}

VTestProbe::~VTestProbe()
{
    stopTimer();
}

juce::String VTestProbe::describe()
{
    juce::StringArray lines;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            lines.add ("window\t" + c->getName() + "\t" + c->getComponentID() + "\t" + bounds (c->getScreenBounds()));

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        lines.add ("modal\t" + modal->getName() + "\t" + modal->getComponentID());
    if (auto* kiosk = desktop.getKioskModeComponent())
        lines.add ("kiosk\t" + kiosk->getName());

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (auto* content = window->getContentComponent(); content != nullptr && content->getName() == "VMainView")
                lines.add ("mainview\t" + bounds (content->getScreenBounds()));

    if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
    {
        auto* current = engine->getCurrentFile();
        for (int i = 0; i < engine->getNumFiles(); ++i)
            if (auto* f = engine->getFile (i))
            {
                const auto selection = f->getSelection();
                lines.add ("file\t" + f->getFileName (false) + "\tstatus=" + juce::String ((int) f->getStatus())
                           + "\tlength=" + juce::String (f->getLength()) + "\tselection=" + juce::String (selection.getStart())
                           + "-" + juce::String (selection.getEnd()) + "\tmodified=" + juce::String ((int) f->isModified())
                           + "\tcurrent=" + juce::String ((int) (f == current)) + "\tpath=" + f->getFilePath());
            }
    }
    return lines.joinIntoString ("\n") + "\n";
}

void VTestProbe::timerCallback()
{
    file.replaceWithText (describe());
}
