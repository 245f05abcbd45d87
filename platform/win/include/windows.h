// windows.h: our Windows 3.1 API, declared from what the system uses.
//
// Each area of the layer has its own header under win/; this file gathers them. Names, values and
// structure layouts are those of Windows 3.1; widths follow the rules in win/types.h.
#pragma once

#include "win/types.h"

#if __has_include("win/kernel_memory.h")
#include "win/kernel_memory.h"
#endif
#if __has_include("win/kernel_string.h")
#include "win/kernel_string.h"
#endif
#if __has_include("win/kernel_atom.h")
#include "win/kernel_atom.h"
#endif
#if __has_include("win/kernel_module.h")
#include "win/kernel_module.h"
#endif
#if __has_include("win/kernel_resource.h")
#include "win/kernel_resource.h"
#endif
#if __has_include("win/kernel_profile.h")
#include "win/kernel_profile.h"
#endif
#if __has_include("win/kernel_system.h")
#include "win/kernel_system.h"
#endif
#if __has_include("win/kernel_file.h")
#include "win/kernel_file.h"
#endif
#if __has_include("win/comm.h")
#include "win/comm.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/user.h")
#include "win/user.h"
#endif
#if __has_include("win/dialog.h")
#include "win/dialog.h"
#endif
#if __has_include("win/controls.h")
#include "win/controls.h"
#endif
#if __has_include("win/sound.h")
#include "win/sound.h"
#endif
#if __has_include("win/lzexpand.h")
#include "win/lzexpand.h"
#endif
#if __has_include("win/toolhelp.h")
#include "win/toolhelp.h"
#endif
#if __has_include("win/shellapi.h")
#include "win/shellapi.h"
#endif
#if __has_include("win/winhelp.h")
#include "win/winhelp.h"
#endif
#if __has_include("win/dde.h")
#include "win/dde.h"
#endif
#if __has_include("win/ddeml.h")
#include "win/ddeml.h"
#endif
#if __has_include("win/commdlg.h")
#include "win/commdlg.h"
#endif
