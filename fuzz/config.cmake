# Initial cache of the fuzz build (make fuzz):
#   cmake -C fuzz/config.cmake -S . -B build-fuzz -G Ninja
# Every library is built with libFuzzer's coverage hooks and AddressSanitizer
# plus UndefinedBehaviorSanitizer; only the fuzz targets link libFuzzer itself.
set(CMAKE_CXX_COMPILER clang++-14 CACHE STRING "")
set(CMAKE_BUILD_TYPE "" CACHE STRING "")
set(CMAKE_CXX_FLAGS
    "-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
    CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
set(SKELVANE_FUZZ ON CACHE BOOL "")
set(SKELVANE_TESTS OFF CACHE BOOL "")
