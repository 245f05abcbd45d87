// Save-under: a top-level window of a CS_SAVEBITS class keeps the screen bits it covers when it is
// shown and puts them back when it is hidden, so the windows beneath need no repainting. The copy
// is dropped (and the usual invalidation happens) when anything beneath is drawn, moved or
// invalidated meanwhile, or when the window itself moves or resizes.
#include <map>

#include "user/user_state.h"
#include "winplat/screen.h"

namespace win::user {
namespace {

struct Saved {
  RECT rect{};  // screen
  int width = 0, height = 0;
  std::vector<uint32_t> bits;
};

std::map<Hw, Saved>& saves() {
  static std::map<Hw, Saved> m;
  return m;
}

bool overlaps(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != FALSE;
}

}  // namespace

void saveunder_shown(Hw h) {
  Window* w = find(h);
  if (!w || w->is_child() || !(w->cls->style & CS_SAVEBITS)) return;
  Surface& s = screen_surface();
  Saved sv;
  sv.rect = window_rect_screen(*w);
  sv.width = std::max(0, int(sv.rect.right - sv.rect.left));
  sv.height = std::max(0, int(sv.rect.bottom - sv.rect.top));
  sv.bits.resize(size_t(sv.width) * size_t(sv.height));
  for (int y = 0; y < sv.height; ++y)
    for (int x = 0; x < sv.width; ++x)
      sv.bits[size_t(y) * size_t(sv.width) + size_t(x)] = s.get(sv.rect.left + x, sv.rect.top + y);
  saves()[h] = std::move(sv);
}

Region saveunder_hidden(Hw h, const RECT& old_rect) {
  auto it = saves().find(h);
  if (it == saves().end()) return Region();
  Saved sv = std::move(it->second);
  saves().erase(it);
  if (!EqualRect(&sv.rect, &old_rect)) return Region();
  Surface& s = screen_surface();
  for (int y = 0; y < sv.height; ++y)
    for (int x = 0; x < sv.width; ++x)
      s.set(sv.rect.left + x, sv.rect.top + y, sv.bits[size_t(y) * size_t(sv.width) + size_t(x)]);
  mark_screen_dirty(sv.rect);
  return Region::rect(sv.rect);
}

void saveunder_touch(const RECT& screen_rc, Hw by) {
  for (auto it = saves().begin(); it != saves().end();) {
    bool own = by && (by == it->first || is_descendant(it->first, by));
    if (!own && overlaps(it->second.rect, screen_rc))
      it = saves().erase(it);
    else
      ++it;
  }
}

void saveunder_forget(Hw h) { saves().erase(h); }

void reset_saveunder() { saves().clear(); }

}  // namespace win::user
