#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/selftest/VAudioEngineSelfTest.h"

using namespace klangorn::test;

namespace
{
// The self test the "Engine Basic Test" command runs, through the framework's test runner as the
// program runs it: registered by the engine, passing, leaving no document open.
TEST (AudioEngineSelfTest, IsRegisteredByTheEngineAndPasses)
{
    auto* engine = VAudioEngine::getInstance();
    const auto filesBefore = engine->getNumFiles();
    auto& test = VAudioEngineSelfTest::getInstance();
    EXPECT_TRUE (juce::UnitTest::getAllTests().contains (&test));
    EXPECT_EQ (test.getName(), juce::String ("Audio Engine Test"));

    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTests ({ &test });
    ASSERT_EQ (runner.getNumResults(), 3);
    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        EXPECT_EQ (runner.getResult (i)->failures, 0) << runner.getResult (i)->messages.joinIntoString ("\n");
        EXPECT_GE (runner.getResult (i)->passes, 1) << runner.getResult (i)->subcategoryName;
    }
    EXPECT_EQ (engine->getNumFiles(), filesBefore);
}
} // namespace
