# Settings left to the implementer: one generated header carries them.
set(NORVANE_PACKAGE_SERVER "https://packages.norvane.example" CACHE STRING "Address of the maker's package server (default --source)")
set(NORVANE_DOTNET_HOST "https://packages.norvane.example" CACHE STRING "Host the .NET runtimes are downloaded from")
set(NORVANE_VCREDIST_HOST "https://aka.ms" CACHE STRING "Host of the Visual C++ redistributable")
set(NORVANE_KEY_SERVER_HOST "keys.norvane.example" CACHE STRING "Host name of the maker's key server")

set(NORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/config.hpp.in ${NORVANE_GENERATED_DIR}/norvane/config.hpp @ONLY)
