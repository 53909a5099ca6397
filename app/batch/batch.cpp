#include "batch/batch.h"

#include <cstdio>

int RunBatch(int, char**) {
  std::fputs("lumisan: batch mode is not available in this build\n", stderr);
  return 2;
}
