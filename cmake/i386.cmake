# 32-bit x86 build on an x86-64 Debian host: g++ -m32 against the :i386 multiarch packages.
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake [-DKLANGORN_I386_NATIVE=ON]
# Most x86-64 kernels run 32-bit programs directly (KLANGORN_I386_NATIVE=ON, which
# scripts/test.sh chooses after starting a small 32-bit program); where the kernel cannot
# (no IA32 emulation), the tests and the programs they start run through qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# SSE2 arithmetic instead of the x87 unit, so float results match the x86-64 build bit for bit
# (x87 keeps excess precision in registers). 64-bit file offsets and directory entries: without
# them, files past 2 GiB fail, and readdir fails on file systems with 64-bit inode numbers.
set(KLANGORN_I386_FLAGS "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64 -D_LARGEFILE64_SOURCE")
set(CMAKE_C_FLAGS_INIT "${KLANGORN_I386_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KLANGORN_I386_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries, headers and CMake packages come from the i386 multiarch folders. JUCE is source
# only; its CMake package (and the host tool juceaide) is found in the x86-64 folder.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(JUCE_DIR ${CMAKE_CURRENT_LIST_DIR}/i386-juce CACHE PATH "JUCE's CMake package for -m32")

set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

if(NOT KLANGORN_I386_NATIVE)
  find_program(KLANGORN_QEMU_I386 NAMES qemu-i386 qemu-i386-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KLANGORN_QEMU_I386})
endif()
