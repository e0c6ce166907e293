#include <windows.h>

// Placeholder entry: the dispatch between roles comes next.
int wmain() { return 0; }
