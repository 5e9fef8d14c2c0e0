#include "KlangornTestSupport.h"

#include <cstdlib>

namespace klangorn::test
{
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto* mm = juce::MessageManager::getInstance();
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return predicate();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                  .getChildFile ("tmp")
                  .getNonexistentChildFile ("case", {}, false))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

ScopedEnv::ScopedEnv (const char* nameIn, const char* value) : name (nameIn)
{
    if (auto* old = std::getenv (name))
    {
        previous = old;
        hadValue = true;
    }
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        setenv (name, previous.c_str(), 1);
    else
        unsetenv (name);
}

void shutdownSingletons()
{
    juce::DeletedAtShutdown::deleteAll();
}
} // namespace klangorn::test
