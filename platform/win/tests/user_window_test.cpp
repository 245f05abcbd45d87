#include <cstring>

#include "user_fixture.h"

using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsWindows31OrderBeforeReturning) {
  HWND seen_first = nullptr;
  LONG_PTR style_at_first = 0;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (!seen_first) {
      seen_first = h;
      style_at_first = GetWindowLong(h, GWL_STYLE);
      EXPECT_EQ(m, UINT(WM_GETMINMAXINFO));
    }
    return std::nullopt;
  };
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(seen_first, a);  // bound at the first message, before CreateWindow returned
  EXPECT_TRUE(style_at_first & WS_THICKFRAME);
  EXPECT_EQ(names({{a, "A"}}),
            (Lines{"A GETMINMAXINFO", "A NCCREATE", "A NCCALCSIZE", "A CREATE", "A SIZE",
                   "A MOVE", "A SHOWWINDOW", "A POSCHANGING 0x43", "A NCPAINT",
                   "A ERASEBKGND", "A POSCHANGED 0x43", "A ACTIVATEAPP", "A POSCHANGING 0x3",
                   "A POSCHANGED 0x3", "A NCACTIVATE", "A ACTIVATE", "A SETFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);

  // A child: no WM_GETMINMAXINFO; it is in the tree (GetDlgItem, GetParent) from its first
  // message; WM_SIZE and WM_MOVE come even for a hidden, empty window; the parent is told.
  trace().clear();
  HWND found = nullptr, parent_seen = nullptr;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h != a && m == WM_NCCREATE) {
      found = GetDlgItem(a, 7);
      parent_seen = GetParent(h);
    }
    return std::nullopt;
  };
  HWND c = child(a, 7, RECT{0, 0, 0, 0}, WS_CHILD);
  EXPECT_EQ(found, c);
  EXPECT_EQ(parent_seen, a);
  EXPECT_EQ(names({{a, "A"}, {c, "C"}}), (Lines{"C NCCREATE", "C NCCALCSIZE", "C CREATE",
                                                "C SIZE", "C MOVE", "A PARENTNOTIFY"}));
  const Seen& pn = trace().back();
  EXPECT_EQ(pn.wp, WM_CREATE);
  EXPECT_EQ(LOWORD(pn.lp), vok_handle_value(c));
  EXPECT_EQ(HIWORD(pn.lp), 7);
}

TEST_F(WindowTest, CreationFailuresReturnNull) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         instance(), nullptr),
            nullptr);
  EXPECT_EQ(CreateWindow("Trace", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, instance(),
                         nullptr),
            nullptr);  // a child needs a parent

  HWND failing = nullptr;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    failing = h;
    if (m == WM_NCCREATE) return 0;
    return std::nullopt;
  };
  EXPECT_EQ(top("X"), nullptr);
  EXPECT_EQ(names({{failing, "X"}}), (Lines{"X GETMINMAXINFO", "X NCCREATE", "X NCDESTROY"}));
  EXPECT_FALSE(IsWindow(failing));

  trace().clear();
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    failing = h;
    if (m == WM_CREATE) return -1;
    return std::nullopt;
  };
  EXPECT_EQ(top("Y"), nullptr);
  EXPECT_EQ(names({{failing, "Y"}}), (Lines{"Y GETMINMAXINFO", "Y NCCREATE", "Y NCCALCSIZE",
                                            "Y CREATE", "Y DESTROY", "Y NCDESTROY"}));
  EXPECT_FALSE(IsWindow(failing));
}

TEST_F(WindowTest, DestroyGoesOwnedFirstThenChildrenAndNcDestroyLast) {
  HWND w = top("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c1 = child(w, 1, RECT{0, 0, 50, 50});
  HWND g = child(c1, 3, RECT{0, 0, 10, 10});
  HWND c2 = child(w, 2, RECT{60, 0, 110, 50});
  HWND o = top("O", WS_POPUP | WS_VISIBLE, w);
  SetActiveWindow(w);
  PostMessage(c2, WM_USER, 0, 0);
  PostMessage(nullptr, WM_USER + 1, 0, 0);
  bool alive_in_destroy = false, alive_in_nc = false;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == w && m == WM_DESTROY) alive_in_destroy = IsWindow(w);
    if (h == w && m == WM_NCDESTROY) alive_in_nc = IsWindow(w) && !IsWindow(c1);
    return std::nullopt;
  };
  trace().clear();
  EXPECT_TRUE(DestroyWindow(w));
  std::vector<std::pair<HWND, std::string>> all{{w, "W"}, {c1, "C1"}, {g, "G"}, {c2, "C2"},
                                                {o, "O"}};
  Lines order;
  for (const std::string& l : names(all))
    if (l.find("DESTROY") != std::string::npos) order.push_back(l);
  EXPECT_EQ(order, (Lines{"O DESTROY", "O NCDESTROY", "W DESTROY", "C1 DESTROY", "G DESTROY",
                          "G NCDESTROY", "C1 NCDESTROY", "C2 DESTROY", "C2 NCDESTROY",
                          "W NCDESTROY"}));
  EXPECT_TRUE(alive_in_destroy);
  EXPECT_TRUE(alive_in_nc);
  for (HWND h : {w, c1, g, c2, o}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // The child's posted message went with it; the task message stays.
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));

  // A stale handle is not handed out again at once.
  HWND n = top("N");
  EXPECT_NE(n, w);
  EXPECT_NE(n, c1);
}

TEST_F(WindowTest, ChildDestroyTellsParentAndMovesFocusToIt) {
  HWND w = top("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = child(w, 5, RECT{0, 0, 20, 20});
  SetFocus(c);
  trace().clear();
  DestroyWindow(c);
  // Told first, hidden without WM_SHOWWINDOW (the parent, which shows again where the child was,
  // is painted before the hide returns: its frame still pending, and its background), the focus
  // moved to the parent, then the messages.
  EXPECT_EQ(names({{w, "W"}, {c, "C"}}),
            (Lines{"W PARENTNOTIFY", "C POSCHANGING 0x97", "W NCPAINT", "W ERASEBKGND",
                   "C POSCHANGED 0x97", "C KILLFOCUS", "W SETFOCUS", "C DESTROY", "C NCDESTROY"}));
  EXPECT_EQ(trace().front().wp, WM_DESTROY);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(WindowTest, ClassesAndClassWords) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = instance();
  wc.lpszClassName = "trace";  // the module already has "Trace"
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClass(&wc), 0);

  HWND a = top("A");
  char buf[8];
  EXPECT_EQ(GetClassName(a, buf, 4), 3);
  EXPECT_STREQ(buf, "Tra");
  WNDCLASS got{};
  ASSERT_TRUE(GetClassInfo(instance(), "TRACE", &got));
  EXPECT_STREQ(got.lpszClassName, "Trace");
  EXPECT_EQ(got.cbClsExtra, 4);
  EXPECT_FALSE(GetClassInfo(vok_make_handle<HINSTANCE>(0x999), "Trace", &got));

  // Class extra bytes start zeroed; GCW_CBCLSEXTRA is a stored word that GetClassInfo returns.
  EXPECT_EQ(GetClassWord(a, 0), 0);
  EXPECT_EQ(SetClassWord(a, 0, vok_handle_value(a)), 0);
  EXPECT_EQ(SetClassWord(a, GCW_CBCLSEXTRA, vok_handle_value(a)), 4);
  ASSERT_TRUE(GetClassInfo(instance(), "Trace", &got));
  EXPECT_EQ(got.cbClsExtra, vok_handle_value(a));
  EXPECT_EQ(GetClassWord(a, 0), vok_handle_value(a));  // the bytes were not reallocated
  EXPECT_EQ(GetClassWord(a, 4), 0);                    // outside the 4 bytes: refused
  EXPECT_EQ(SetClassWord(a, GCW_STYLE, CS_DBLCLKS | CS_SAVEBITS), CS_DBLCLKS);
  EXPECT_EQ(GetClassLong(a, GCL_WNDPROC), (LONG_PTR)trace_proc);

  EXPECT_FALSE(UnregisterClass("Trace", instance()));  // a window of it exists
  DestroyWindow(a);
  EXPECT_TRUE(UnregisterClass("Trace", instance()));
  EXPECT_FALSE(UnregisterClass("Trace", instance()));

  // A global class serves every module; a system class comes last.
  wc.lpfnWndProc = DefWindowProc;
  wc.style = CS_GLOBALCLASS;
  wc.lpszClassName = "Shared";
  EXPECT_NE(RegisterClass(&wc), 0);
  EXPECT_NE(CreateWindow("shared", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                         vok_make_handle<HINSTANCE>(0x777), nullptr),
            nullptr);
  WNDCLASS sys{};
  sys.lpfnWndProc = DefWindowProc;
  sys.lpszClassName = "#32770";
  EXPECT_EQ(win::register_system_class(sys, 0x8002), 0x8002);
  HWND d = CreateWindow("#32770", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetClassWord(d, GCW_ATOM), 0x8002);
  EXPECT_EQ(FindWindow(MAKEINTATOM(0x8002), nullptr), d);
}

TEST_F(WindowTest, WindowWordsLongsAndSubclassing) {
  HWND a = top("A");
  HWND c = child(a, 42, RECT{0, 0, 10, 10});
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 42);
  EXPECT_EQ(GetWindowWord(c, GWW_HWNDPARENT), vok_handle_value(a));
  EXPECT_EQ(GetWindowWord(a, GWW_HINSTANCE), vok_handle_value(instance()));
  EXPECT_EQ(GetWindowLong(c, 0), 0);
  EXPECT_EQ(SetWindowWord(c, 6, 0xBEEF), 0);
  EXPECT_EQ(GetWindowWord(c, 7), 0);   // past the 8 bytes
  EXPECT_EQ(GetWindowLong(c, 6), 0);   // a long at 6 does not fit
  // A pointer-sized value stored as a long reads back whole while its bytes are untouched.
  static int object;
  EXPECT_EQ(SetWindowLong(c, 0, (LONG_PTR)&object), 0);
  EXPECT_EQ(GetWindowLong(c, 0), (LONG_PTR)&object);
  SetWindowWord(c, 2, 0x1234);
  EXPECT_NE(GetWindowLong(c, 0), (LONG_PTR)&object);
  EXPECT_EQ(GetWindowWord(c, 2), 0x1234);

  LONG_PTR style = GetWindowLong(c, GWL_STYLE);
  EXPECT_EQ(SetWindowLong(c, GWL_STYLE, style | WS_BORDER), style);
  RECT rc;
  GetClientRect(c, &rc);
  EXPECT_EQ(rc.right, 10);  // no frame change until SWP_FRAMECHANGED
  SetWindowPos(c, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(c, &rc);
  EXPECT_EQ(rc.right, 8);

  static WNDPROC prev;
  static int sub_calls;
  prev = (WNDPROC)SetWindowLong(c, GWL_WNDPROC, (LONG_PTR)+[](HWND h, UINT m, WPARAM w,
                                                              LPARAM l) -> LRESULT {
    if (m == WM_USER) ++sub_calls;
    return CallWindowProc(prev, h, m, w, l);
  });
  EXPECT_EQ(prev, trace_proc);
  trace().clear();
  SendMessage(c, WM_USER, 0, 0);
  EXPECT_EQ(sub_calls, 1);
  EXPECT_EQ(trace().size(), 1u);  // the old procedure was reached through CallWindowProc
  EXPECT_EQ(GetWindowLong(nullptr, GWL_STYLE), 0);
}

TEST_F(WindowTest, TextAndProperties) {
  HWND a = top("Caption");
  char buf[5];
  EXPECT_EQ(GetWindowText(a, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "Capt");
  EXPECT_EQ(GetWindowTextLength(a), 7);
  handler() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_GETTEXTLENGTH) return 99;  // a subclass answers for itself
    return std::nullopt;
  };
  SetWindowText(a, "Vok");
  EXPECT_EQ(GetWindowTextLength(a), 99);
  EXPECT_EQ(trace()[trace().size() - 2].msg, UINT(WM_SETTEXT));
  handler() = nullptr;
  EXPECT_EQ(FindWindow("TRACE", "vok"), a);
  EXPECT_EQ(FindWindow(nullptr, "none"), nullptr);

  EXPECT_TRUE(SetProp(a, "Enable", (HANDLE)1));
  EXPECT_TRUE(SetProp(a, "ENABLE", (HANDLE)2));  // replaces, names without case
  EXPECT_TRUE(SetProp(a, MAKEINTATOM(5), (HANDLE)7));
  EXPECT_EQ(GetProp(a, "enable"), (HANDLE)2);
  EXPECT_EQ(GetProp(a, MAKEINTATOM(5)), (HANDLE)7);
  std::vector<std::string> seen;
  static std::vector<std::string>* sink;
  sink = &seen;
  EnumProps(a, [](HWND, LPCSTR n, HANDLE) -> BOOL {
    sink->push_back(n);
    return TRUE;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Enable", "#5"}));
  EXPECT_EQ(RemoveProp(a, "Enable"), (HANDLE)2);
  EXPECT_EQ(RemoveProp(a, "Enable"), nullptr);
  EXPECT_EQ(GetProp(a, "Enable"), nullptr);
  EXPECT_FALSE(SetProp(nullptr, "x", (HANDLE)1));
}

TEST_F(WindowTest, TreeQueriesAndZOrder) {
  HWND a = top("A");
  HWND c1 = child(a, 1, RECT{0, 0, 50, 50});
  HWND c2 = child(a, 2, RECT{20, 20, 70, 70});
  HWND c3 = child(a, 3, RECT{100, 0, 120, 20}, WS_CHILD);
  // Children: creation order is z-order top to bottom.
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c3, GW_HWNDFIRST), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c3);
  EXPECT_EQ(GetWindow(c1, GW_HWNDPREV), nullptr);
  SetWindowPos(c1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
  SetWindowPos(c1, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
  // Top-level: new ones on top, owned above their owner; GetParent gives the owner.
  HWND b = top("B");
  HWND o = top("O", WS_POPUP, a);
  EXPECT_EQ(GetParent(o), a);
  EXPECT_EQ(GetWindow(o, GW_OWNER), a);
  EXPECT_EQ(GetParent(a), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), o);
  EXPECT_EQ(GetWindow(o, GW_HWNDNEXT), b);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), o);  // the owned popup stays above its owner
  EXPECT_EQ(GetWindow(o, GW_HWNDNEXT), a);

  EXPECT_TRUE(IsChild(a, c1));
  EXPECT_FALSE(IsChild(a, o));
  EXPECT_FALSE(IsWindowVisible(c1));  // the parent is hidden
  ShowWindow(a, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(c1));
  EXPECT_FALSE(IsWindowVisible(c3));

  std::vector<HWND> kids;
  static std::vector<HWND>* sink;
  sink = &kids;
  EnumChildWindows(a, [](HWND h, LPARAM) -> BOOL {
    sink->push_back(h);
    return TRUE;
  }, 0);
  EXPECT_EQ(kids.size(), 3u);
  int tops = 0;
  EnumWindows([](HWND, LPARAM p) -> BOOL {
    ++*(int*)p;
    return TRUE;
  }, (LPARAM)&tops);
  EXPECT_EQ(tops, 3);

  // ChildWindowFromPoint: the first child in z-order holding the point, hidden ones included.
  RECT wr;
  GetWindowRect(a, &wr);
  EXPECT_EQ(ChildWindowFromPoint(a, POINT{30, 30}), c2);
  EXPECT_EQ(ChildWindowFromPoint(a, POINT{105, 5}), c3);
  EXPECT_EQ(ChildWindowFromPoint(a, POINT{200, 100}), a);
  EXPECT_EQ(ChildWindowFromPoint(a, POINT{-1, 5}), nullptr);
}

TEST_F(WindowTest, NonClientGeometryFollowsTheMetricsProfile) {
  // The main window maximised: client exactly (0, 38)-(800, 600) with a menu bar.
  HWND main = top("Vok", WS_OVERLAPPEDWINDOW);
  SetWindowLong(main, GWL_STYLE, GetWindowLong(main, GWL_STYLE));
  win::set_system_metric(SM_CYMENU, 18);
  // Stand in for a menu bar until menus come: a child frame of the same band.
  RECT adj{0, 0, 800, 562};
  AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, TRUE);
  EXPECT_EQ(adj.top, -4 - 20 - 18);
  EXPECT_EQ(adj.left, -4);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  RECT wr, cr;
  GetWindowRect(main, &wr);
  EXPECT_EQ(wr.left, -4);
  EXPECT_EQ(wr.top, -4);
  EXPECT_EQ(wr.right, 804);
  EXPECT_EQ(wr.bottom, 604);
  POINT o{0, 0};
  ClientToScreen(main, &o);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 20);  // caption only: no menu yet
  EXPECT_TRUE(IsZoomed(main));

  // A bordered child: 698 x 472 outside, 696 x 470 inside.
  HWND map = child(main, 10, RECT{102, 96, 800, 568}, WS_CHILD | WS_BORDER | WS_VISIBLE);
  GetClientRect(map, &cr);
  EXPECT_EQ(cr.right, 696);
  EXPECT_EQ(cr.bottom, 470);
  POINT p{0, 0};
  ClientToScreen(map, &p);
  EXPECT_EQ(p.x, 103);
  EXPECT_EQ(p.y, 20 + 97);
  ScreenToClient(map, &p);
  EXPECT_EQ(p.x, 0);
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(map, main, pts, 2);
  EXPECT_EQ(pts[1].x, 108);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 580);
  EXPECT_EQ(GetSystemMetrics(99), 0);
}

TEST_F(WindowTest, HitTestSkipsTransparentAndDisabledChildren) {
  HWND a = top("A", WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND panel = child(a, 1, RECT{0, 0, 100, 100});   // created first: above the button
  HWND button = child(a, 2, RECT{10, 10, 50, 50});
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == panel && m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), button);
  EXPECT_EQ(WindowFromPoint(POINT{80, 80}), a);  // the panel passes it on to the parent
  EnableWindow(button, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), a);
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), GetDesktopWindow());
}

}  // namespace
