// The processor factory of a test process. The program's application owns its factory and hands it
// down; a test that needs one without a context of its own takes this one.
#pragma once

#include "processors/core/VAudioProcessorFactory.h"

#include <juce_events/juce_events.h>

namespace klangorn::test
{
/** Made on first use and deleted with the singletons (shutdownSingletons), so the known plug-ins a
    test adds are there for the code it hands the factory to, and gone for the next process. */
class TestProcessorFactory : public juce::DeletedAtShutdown
{
public:
    ~TestProcessorFactory() override
    {
        if (current() == this)
            current() = nullptr;
    }

    static TestProcessorFactory*& current()
    {
        static TestProcessorFactory* made = nullptr;
        return made;
    }

    VAudioProcessorFactory factory;
};

inline VAudioProcessorFactory& processorFactory()
{
    auto*& made = TestProcessorFactory::current();
    if (made == nullptr)
        made = new TestProcessorFactory();
    return made->factory;
}
} // namespace klangorn::test
