/*
 * Defines the program's entry point, through which JUCE creates and runs the application object.
 */
#include "app/CalderwickApplication.h"

START_JUCE_APPLICATION (CalderwickApplication)
