/* Loads each library named on its command line by name, with the search
   order a program gets by default: the planting works where this program,
   copied beside the planted libraries, loads them. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) LoadLibraryW(argv[i]);
  return 0;
}
