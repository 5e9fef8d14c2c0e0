/*
 * Declares the name-to-case map that registration fills and main searches.
 */
#pragma once

#include "BenchSupport.h"

#include <juce_events/juce_events.h>

#include <map>
#include <string>

namespace klangorn::bench
{
std::map<std::string, Case>& registry();
} // namespace klangorn::bench
