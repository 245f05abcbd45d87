// Tools: the object that interprets the mouse in the map window. Exactly one tool at a time is the
// current tool; the map window passes it its mouse events, and the main window and the tool boxes
// tell it every command first. Tool objects belong to their tool boxes or modules: nothing here
// ever deletes one.
#pragma once

#include <windows.h>

// Tool kinds (bits).
enum { TK_OVERLAY = 0x1, TK_NAVIGATION = 0x2 };

// Commands a tool receives beside the menu commands (id | 0x8000) and the ids of other tools.
enum {
  TC_LOCKEXPIRED = 6001,   // the lock timer expired
  TC_TEMPORARY = 6002,     // a key-held temporary tool takes over
  TC_COMBOFOCUS = 6003,    // a tool-box combo box got the focus
  TC_PALETTECLOSE = 6100,  // the palette is closing
};

class TTool {
 public:
  // kind: bit 0 overlay tool (painted and reset), bit 1 navigation tool (also gets the clicks that
  // move the map), 0 plain.
  TTool(short id, short kind) : id(id), kind(kind) {}
  virtual ~TTool() = default;
  virtual void LButtonDown(WORD keys, POINT* point) = 0;
  virtual void LButtonUp(WORD keys, POINT* point) = 0;
  // Default: the tool's cursor inside the frame rectangle, the default map cursor outside it when
  // the map window can navigate.
  virtual void MouseMove(WORD keys, POINT* point);
  virtual void RButtonDown(WORD keys, POINT* point) = 0;
  // Called by a palette right after making the tool current.
  virtual void Activate() = 0;
  // Told a command before it runs; what the result means is the tool's.
  virtual short Command(WORD id) = 0;
  // The tool's cursor inside the frame rectangle.
  virtual HCURSOR GetCursor() = 0;
  short Id() const { return id; }
  short Kind() const { return kind; }

  // The cursor of a resource id (program cursors below 32000, else system cursors such as
  // IDC_ARROW), through a one-entry cache; the program cursor it replaces in the cache is destroyed.
  // A cursor that cannot be loaded is 0, and cached as well.
  static HCURSOR CursorFromId(WORD id);
  // Clips the cursor to the map window's frame rectangle (client area when it cannot navigate)
  // within the main window's client area. The caller releases the clip (ClipCursor(0)).
  static void ConfineCursor();

 protected:
  short id;
  short kind;
};

// A tool that draws an overlay of its own over the map: painted after the layers, reset after a move.
class TEditTool : public TTool {
 public:
  explicit TEditTool(short id) : TTool(id, TK_OVERLAY) {}
  virtual void Paint(HDC dc) = 0;
  virtual void Reset() = 0;
};

// Base of the vector editing tools; state is theirs.
class TLayerTool : public TEditTool {
 public:
  explicit TLayerTool(short id) : TEditTool(id) {}

 protected:
  BYTE state = 0;
};

TTool* GetCurrentTool();
// Makes tool current and returns the previous one. With a tool, a cursor resting over the map
// window gets a WM_MOUSEMOVE posted there so that the tool sets its cursor at once; with 0 the map
// window takes the default map cursor.
TTool* SetCurrentTool(TTool* tool);
// The current tool's Command result, 0 without a current tool.
short SendToolCommand(WORD id);
// The default map cursor (cursor 5 of the program), loaded at the first use.
HCURSOR GetDefaultMapCursor();
