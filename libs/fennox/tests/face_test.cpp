#include <fennox/fennox.h>
#include <gtest/gtest.h>
TEST(Face, Builds) { CUserFace f; }
