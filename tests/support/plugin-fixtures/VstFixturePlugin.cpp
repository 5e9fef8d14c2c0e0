// A small VST 2 plug-in for the hosting tests, built in several variants from this one source:
// FIXTURE_NAME (the name it reports), FIXTURE_ABORTS (the entry point aborts the process),
// FIXTURE_HANGS_IN_ENTRY (the entry point never returns), FIXTURE_THROWS_IN_ENTRY (the entry
// point throws), FIXTURE_THROWING_CHUNK (keeps its state as a chunk, and asking for the chunk
// throws), FIXTURE_CRASHES_IN_PROCESS and FIXTURE_HANGS_IN_PROCESS (load cleanly, then abort or
// never return when asked to process audio). Otherwise it passes audio through: 2 inputs,
// 2 outputs, one parameter.
// When $KLANGORN_FIXTURE_MARKERS names a folder, every call of the entry point appends a line to
// "<FIXTURE_NAME>.loaded" there, so a test can tell whether a scan loaded the file at all.
#include <cstddef>
#define __cdecl
#include <distrho/src/xaymar-vst2/vst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

#ifndef FIXTURE_NAME
 #define FIXTURE_NAME "Fixture Pass"
#endif

namespace
{
struct FixturePlugin
{
    vst_effect effect {};
    float gain = 1.0f;
};

FixturePlugin* fixtureOf (vst_effect* effect)
{
    return static_cast<FixturePlugin*> (effect->effect_internal);
}

intptr_t control (vst_effect* effect, VST_EFFECT_OPCODE opcode, int32_t, intptr_t, void* ptr, float)
{
    switch ((int) opcode)
    {
        case 1: // close
            delete fixtureOf (effect);
            return 0;
        case 23: // get chunk
           #ifdef FIXTURE_THROWING_CHUNK
            throw std::runtime_error ("fixture: no chunk today");
           #else
            return 0;
           #endif
        case 45: // effect name
        case 48: // product name
            std::strcpy (static_cast<char*> (ptr), FIXTURE_NAME);
            return 1;
        case 47: // vendor
            std::strcpy (static_cast<char*> (ptr), "Quellmoor Fixtures");
            return 1;
        case 8: // parameter name
            std::strcpy (static_cast<char*> (ptr), "Gain");
            return 0;
        default:
            return 0;
    }
}

[[noreturn]] void hangForever()
{
    for (;;)
        ::pause();
}

void writeLoadMarker()
{
    const char* folder = std::getenv ("KLANGORN_FIXTURE_MARKERS");
    if (folder == nullptr || *folder == 0)
        return;
    const auto path = std::string (folder) + "/" + FIXTURE_NAME + ".loaded";
    if (auto* file = std::fopen (path.c_str(), "a"))
    {
        std::fprintf (file, "%d\n", (int) ::getpid());
        std::fclose (file);
    }
}

void processReplacing (vst_effect* effect, const float* const* inputs, float** outputs, int32_t samples)
{
   #ifdef FIXTURE_CRASHES_IN_PROCESS
    std::abort();
   #endif
   #ifdef FIXTURE_HANGS_IN_PROCESS
    hangForever();
   #endif
    const float gain = fixtureOf (effect)->gain;
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < samples; ++i)
            outputs[c][i] = inputs[c][i] * gain;
}

void setParameter (vst_effect* effect, uint32_t index, float value)
{
    if (index == 0)
        fixtureOf (effect)->gain = value;
}

float getParameter (vst_effect* effect, uint32_t index)
{
    return index == 0 ? fixtureOf (effect)->gain : 0.0f;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) vst_effect* VSTPluginMain (vst_host_callback)
{
    writeLoadMarker();
   #ifdef FIXTURE_ABORTS
    std::abort();
   #endif
   #ifdef FIXTURE_HANGS_IN_ENTRY
    hangForever();
   #endif
   #ifdef FIXTURE_THROWS_IN_ENTRY
    throw std::runtime_error ("fixture: no plug-in today");
   #endif
    auto* plugin = new FixturePlugin();
    auto& effect = plugin->effect;
    effect.magic_number = VST_MAGICNUMBER;
    effect.control = control;
    effect.set_parameter = setParameter;
    effect.get_parameter = getParameter;
    effect.process_float = processReplacing;
    effect.num_params = 1;
    effect.num_inputs = 2;
    effect.num_outputs = 2;
    effect.flags = 1 << 4;
   #ifdef FIXTURE_THROWING_CHUNK
    effect.flags |= 1 << 5;
   #endif
    effect.unique_id = 0x4b6c4678;
    effect.version = 1;
    effect.effect_internal = plugin;
    return &effect;
}
