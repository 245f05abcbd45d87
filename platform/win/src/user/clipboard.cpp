// The clipboard: an in-process store; delayed rendering through the owner.
// TODO: no bridge to the host desktop's clipboard; no clipboard viewers.
#include <algorithm>
#include <cstring>

#include "user/user_state.h"
#include "win/gdi.h"
#include "win/kernel_memory.h"
#include "winplat/clipboard_formats.h"

namespace win::user {
namespace {

// Stores clipboard data as pairs of format and handle and lets one window at a time open, fill and
// read them. A writer calls OpenClipboard, then EmptyClipboard, which makes the opener the owner,
// then SetClipboardData. A null handle stands for data the owner will supply later;
// GetClipboardData requests it with WM_RENDERFORMAT. While such a request runs, rendering is set
// so that the owner can store data without opening the clipboard itself.
struct Clipboard {
  bool open = false;
  Hw opener = 0;
  Hw owner = 0;
  bool rendering = false;
  std::vector<std::pair<UINT, HANDLE>> data;  // in the order set
};

Clipboard& cb() {
  static Clipboard c;
  return c;
}

// The format decides how a handle is released: GDI formats with DeleteObject, the rest with
// GlobalFree. Handles in the CF_PRIVATEFIRST to CF_PRIVATELAST range are not freed here, and a
// null handle has nothing to free.
void free_data(UINT fmt, HANDLE h) {
  if (!h) return;
  if (fmt == CF_BITMAP || fmt == CF_DSPBITMAP || fmt == CF_PALETTE ||
      (fmt >= CF_GDIOBJFIRST && fmt <= CF_GDIOBJLAST))
    DeleteObject(h);
  else if (fmt < CF_PRIVATEFIRST || fmt > CF_PRIVATELAST)
    GlobalFree(h);
}

}  // namespace

void clipboard_owner_going(Hw h) {
  Clipboard& c = cb();
  if (c.owner != h) return;
  // Promised data can come only from the owner, so it is asked for all of it before the ownership
  // is cleared.
  bool delayed = std::any_of(c.data.begin(), c.data.end(), [](auto& d) { return !d.second; });
  if (delayed) {
    c.rendering = true;
    send(h, WM_RENDERALLFORMATS, 0, 0);
    c.rendering = false;
  }
  c.owner = 0;
  if (c.opener == h) {
    c.open = false;
    c.opener = 0;
  }
}

void reset_clipboard() {
  cb() = Clipboard();
  reset_clipboard_formats();
}

}  // namespace win::user

using namespace win::user;

BOOL OpenClipboard(HWND hwnd) {
  Clipboard& c = cb();
  if (hwnd && !find_logged(hwnd, "OpenClipboard")) return FALSE;
  // The window that has the clipboard open may open it again; another one is refused until it is
  // closed.
  if (c.open && c.opener != hv(hwnd)) return FALSE;
  c.open = true;
  c.opener = hv(hwnd);
  return TRUE;
}

BOOL CloseClipboard(void) {
  Clipboard& c = cb();
  if (!c.open) return FALSE;
  c.open = false;
  c.opener = 0;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  Clipboard& c = cb();
  if (!c.open) return FALSE;
  Hw prev = c.owner;
  // The previous owner hears of this before its data is freed, unless it is the window doing the
  // emptying.
  if (prev && prev != c.opener && find(prev)) send(prev, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& [fmt, h] : c.data) free_data(fmt, h);
  c.data.clear();
  c.owner = c.opener;
  WIN_LOG("clipboard", "empty");
  return TRUE;
}

HANDLE SetClipboardData(UINT fmt, HANDLE h) {
  Clipboard& c = cb();
  if (!c.open && !c.rendering) {
    USER_LOG("SetClipboardData: the clipboard is not open");
    return nullptr;
  }
  WIN_LOG("clipboard", "set %u", unsigned(fmt));
  for (auto& d : c.data)
    if (d.first == fmt) {
      // Setting the same handle again must not free it, since the entry goes on using it.
      if (d.second != h) free_data(fmt, d.second);
      d.second = h;
      return h;
    }
  c.data.push_back({fmt, h});
  return h;
}

HANDLE GetClipboardData(UINT fmt) {
  Clipboard& c = cb();
  if (!c.open) return nullptr;
  for (auto& d : c.data)
    if (d.first == fmt) {
      if (!d.second && c.owner && find(c.owner)) {
        c.rendering = true;
        send(c.owner, WM_RENDERFORMAT, WPARAM(fmt), 0);
        c.rendering = false;
        // The list is searched afresh because the owner's reply may have added or removed entries,
        // which would leave d dangling.
        for (auto& again : c.data)
          if (again.first == fmt) return again.second;
        return nullptr;
      }
      return d.second;
    }
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT fmt) {
  for (auto& d : cb().data)
    if (d.first == fmt) return TRUE;
  return FALSE;
}

int CountClipboardFormats(void) { return int(cb().data.size()); }

UINT EnumClipboardFormats(UINT fmt) {
  Clipboard& c = cb();
  if (!c.open) return 0;
  // 0 both starts and ends the listing: with formats 1, 8 and 13 stored, passing 0, 1, 8, 13 in
  // turn gives 1, 8, 13, 0. A format that is not stored also gives 0.
  if (fmt == 0) return c.data.empty() ? 0 : c.data.front().first;
  for (size_t i = 0; i + 1 < c.data.size(); ++i)
    if (c.data[i].first == fmt) return c.data[i + 1].first;
  return 0;
}

HWND GetClipboardOwner(void) { return hw(cb().owner); }
HWND GetOpenClipboardWindow(void) { return cb().open ? hw(cb().opener) : nullptr; }

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name) return 0;
  return win::register_clipboard_format(name);
}

int GetClipboardFormatName(UINT fmt, LPSTR buf, int n) {
  if (fmt < 0xC000 || !buf || n <= 0) return 0;
  auto name = win::clipboard_format_name(uint16_t(fmt));
  if (!name) return 0;
  size_t len = std::min(name->size(), size_t(n - 1));
  std::memcpy(buf, name->data(), len);
  buf[len] = 0;
  return int(len);
}
