# Settings left to the implementer: one generated header carries them.
set(NORVANE_PACKAGE_SERVER "https://packages.norvane.example" CACHE STRING "Address of the maker's package server (default --source)")
set(NORVANE_DOTNET_HOST "https://packages.norvane.example" CACHE STRING "Host the .NET runtimes are downloaded from")
set(NORVANE_VCREDIST_HOST "https://aka.ms" CACHE STRING "Host of the Visual C++ redistributable")
set(NORVANE_PREREQUISITE_SIGNER "Microsoft Corporation" CACHE STRING "Common name of the leaf certificate that signs accepted prerequisite installers")
set(NORVANE_KEY_SERVER_HOST "keys.norvane.example" CACHE STRING "Host name of the maker's key server (a :port may follow)")
# Test builds check accounts against the stand-in of tests/view/account on this
# machine, on a port that is this build folder's own (below the range the
# system hands out itself), so that builds testing side by side never meet.
option(NORVANE_KEY_SERVER_STAND_IN "Point the key server at the local test stand-in" OFF)
if(NORVANE_KEY_SERVER_STAND_IN)
  string(MD5 build_digest "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${build_digest}" 0 6 build_digest)
  math(EXPR NORVANE_KEY_SERVER_STAND_IN_PORT "20000 + 0x${build_digest} % 12000")
  set(NORVANE_KEY_SERVER_HOST "localhost:${NORVANE_KEY_SERVER_STAND_IN_PORT}")
endif()
# The machine key of protected agent values; shared with the agent that protects them.
set(NORVANE_MACHINE_KEY_PREFIX "nV7" CACHE STRING "Three characters before the machine identifier in the machine key text")
set(NORVANE_MACHINE_KEY_SUFFIX "q4Bk2x" CACHE STRING "Six characters after the machine identifier in the machine key text")
set(NORVANE_MACHINE_KEY_ROUNDS "50000" CACHE STRING "SHA-512 rounds of the machine key")
set(NORVANE_MACHINE_KEY_MASK "0x5c" CACHE STRING "One-byte mask of the machine key rounds")

set(NORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/config.hpp.in ${NORVANE_GENERATED_DIR}/norvane/config.hpp @ONLY)
