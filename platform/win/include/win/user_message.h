// USER messages: the task's queue and its loops, sending, posting and broadcasting, timers and the
// message-filter hooks.
//
// Retrieval order: posted messages oldest first, then WM_QUIT, then input, then WM_PAINT, then
// WM_TIMER (both synthesised, never queued). A loop with nothing to deliver goes idle: the
// presenter is pumped, test steps run, and the virtual clock jumps to the next due time.
#pragma once

#include "win/user_defs.h"

// Calls the window's current procedure at once; 0 for a bad window. HWND_BROADCAST sends to every
// top-level window in z-order (a snapshot) and returns 0.
WINAPI_DECL LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message; FALSE for a bad window. hwnd 0 queues a task message; HWND_BROADCAST posts
// to every top-level window.
WINAPI_DECL BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_DECL BOOL PostAppMessage(HTASK hTask, UINT msg, WPARAM wParam, LPARAM lParam);
// Sets the quit flag: WM_QUIT(nExitCode) comes once no posted message matches.
WINAPI_DECL void PostQuitMessage(int nExitCode);
// Waits for a message matching the filter (hwnd exactly, or 0 for any; min..max, or 0..0 for all).
// 0 for WM_QUIT, -1 for a bad window filter, else 1. On the virtual clock a wait with nothing to
// come (no input, timer, due event or script step) calls the stuck handler (winplat/user.h).
WINAPI_DECL BOOL GetMessage(MSG* lpMsg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// PM_REMOVE, PM_NOREMOVE, PM_NOYIELD; FALSE when nothing matches after one idle pass.
WINAPI_DECL BOOL PeekMessage(MSG* lpMsg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                             UINT wRemoveMsg);
WINAPI_DECL void WaitMessage(void);
// Posts WM_CHAR / WM_SYSCHAR for a key-down carrying a character; TRUE when it posted.
WINAPI_DECL BOOL TranslateMessage(const MSG* lpMsg);
WINAPI_DECL LRESULT DispatchMessage(const MSG* lpMsg);
WINAPI_DECL BOOL InSendMessage(void);
WINAPI_DECL void ReplyMessage(LRESULT lResult);
// The cursor position (screen, x low, y high) and the time of the last message retrieved.
WINAPI_DECL DWORD GetMessagePos(void);
WINAPI_DECL LONG GetMessageTime(void);
// QS_ bits of what is waiting (high word: since the last call; low word: now).
WINAPI_DECL DWORD GetQueueStatus(UINT fuFlags);
WINAPI_DECL BOOL GetInputState(void);
// Registered message numbers 0xC000-0xFFFF, shared with the global atoms; 0 for a bad name.
WINAPI_DECL UINT RegisterWindowMessage(LPCSTR lpString);

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_ALLINPUT 0x007F

// Timers. With a window: returns idTimer (a window's timer of the same id is replaced); without:
// a new non-zero id. 0 when the timer pool is exhausted or the window is bad.
WINAPI_DECL UINT SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
// TRUE when the timer existed.
WINAPI_DECL BOOL KillTimer(HWND hwnd, UINT idTimer);

// Hooks: WH_MSGFILTER and WH_SYSMSGFILTER only (0 for the other kinds). Chains run newest first.
WINAPI_DECL HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hInstance, HTASK hTask);
WINAPI_DECL BOOL UnhookWindowsHookEx(HHOOK hhook);
WINAPI_DECL LRESULT CallNextHookEx(HHOOK hhook, int nCode, WPARAM wParam, LPARAM lParam);
// Runs WH_SYSMSGFILTER then WH_MSGFILTER; TRUE when a hook ate the message.
WINAPI_DECL BOOL CallMsgFilter(MSG* lpMsg, int nCode);
