// Shared main of the benchmark executables.
//   --list                      prints the case names, one a line
//   --case NAME --material DIR [--runs N] [--scratch DIR]   runs one case
#include "BenchRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace klangorn::bench
{
// A function-local static, because Registration objects in other source files are built before
// main, in no fixed order between files: the first call creates the map. It keeps the names
// sorted, which is the order --list prints.
std::map<std::string, Case>& registry()
{
    static std::map<std::string, Case> cases;
    return cases;
}

Registration::Registration (const char* name, Case body)
{
    // A second case registered under the same name replaces the first.
    registry()[name] = std::move (body);
}
} // namespace klangorn::bench

int main (int argc, char** argv)
{
    using namespace klangorn::bench;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    // Gives the argument that follows the name, or an empty string when the name is absent or
    // comes last.
    const auto option = [&] (const char* name) {
        const auto index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
    };

    if (args.contains ("--list"))
    {
        for (const auto& entry : registry())
            std::printf ("%s\n", entry.first.c_str());
        return 0;
    }

    const auto name = option ("--case");
    const auto found = registry().find (name.toStdString());
    if (found == registry().end() || option ("--material").isEmpty())
    {
        std::fprintf (stderr, "usage: %s --list | --case NAME --material DIR [--runs N] [--scratch DIR]\n", argv[0]);
        return 2;
    }

    Context context;
    context.material = juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (option ("--material")));
    // Without --runs there are 5 runs; "--runs 0" or text that is no number becomes 1, so a median
    // has at least one value.
    context.runs = juce::jmax (1, option ("--runs").isEmpty() ? 5 : option ("--runs").getIntValue());
    const auto scratchBase = option ("--scratch").isEmpty() ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                            : juce::File::getCurrentWorkingDirectory().getChildFile (option ("--scratch"));
    context.scratch = scratchBase.getNonexistentChildFile ("klangorn-bench-" + name, {}, false);
    if (! context.scratch.createDirectory())
        fail ("cannot create " + context.scratch.getFullPathName());

    // A private settings folder, like the tests, so no user settings take part.
    const auto home = context.scratch.getChildFile ("home");
    home.createDirectory();
    // Set before JUCE starts, so that a later lookup of these folders finds the private ones.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);

    {
        // The inner block shuts JUCE down before the scratch folder is deleted. A case that ends
        // through fail never gets that far and leaves the folder behind.
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        found->second (context);
    }
    context.scratch.deleteRecursively();
    return 0;
}
