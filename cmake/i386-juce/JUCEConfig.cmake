# JUCE's CMake package for the 32-bit build: Debian installs it only in the x86-64 folder and
# marks it 64-bit, but it holds no compiled code (the modules build from source), so it serves
# -m32 as well. juceaide stays the host program.
include(/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake)
