/*
 * Keeps one table of cursor images by id; registering an id again replaces its image, and an
 * unregistered id yields nullptr.
 */
#include <platform/cursor.h>

#include <map>

namespace {
std::map<HCURSOR, CursorImage>& Registry() {
  static std::map<HCURSOR, CursorImage> images;
  return images;
}
}  // namespace

void RegisterCursorImage(HCURSOR id, CursorImage image) { Registry()[id] = std::move(image); }

const CursorImage* FindCursorImage(HCURSOR id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : &it->second;
}
