/*
 * Translates between method numbers and the names in the method box, searching one table both
 * ways, so the two directions cannot disagree.
 */
#include "document/commands.h"

#include <cstring>

namespace {
struct MethodEntry {
  int method;
  const char* name;
};
constexpr MethodEntry kMethods[] = {
    {kMethodReplace, "ピクセル置換"},
    {kMethodDarkFrame, "ダークフレーム減算"},
    {kMethodMedian, "メディアンフィルタ"},
};
}  // namespace

const char* MethodName(int method) {
  for (const MethodEntry& m : kMethods)
    if (m.method == method) return m.name;
  return "";
}

int MethodFromName(const char* name) {
  // The null test comes first because strcmp must not receive a null pointer.
  for (const MethodEntry& m : kMethods)
    if (name && std::strcmp(m.name, name) == 0) return m.method;
  return 0;
}
