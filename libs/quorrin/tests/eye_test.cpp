#include <quorrin/quorrin.h>
#include <gtest/gtest.h>
