// Tools: the object that interprets the mouse in the map window; one at a time is current.
// TODO: this is the interface only; the cursor cache and the routing come with the tools.
#pragma once

#include <windows.h>

class TTool {
 public:
  // kind: bit 0 overlay tool (painted and reset), bit 1 navigation tool, 0 plain.
  TTool(short id, short kind) : id(id), kind(kind) {}
  virtual ~TTool() = default;
  virtual void LButtonDown(WORD keys, POINT* point) = 0;
  virtual void LButtonUp(WORD keys, POINT* point) = 0;
  virtual void MouseMove(WORD keys, POINT* point);
  virtual void RButtonDown(WORD keys, POINT* point) = 0;
  virtual void Activate() = 0;
  virtual short Command(WORD id) = 0;
  virtual HCURSOR GetCursor() = 0;
  short Id() const { return id; }
  short Kind() const { return kind; }

 protected:
  short id;
  short kind;
};

class TEditTool : public TTool {
 public:
  explicit TEditTool(short id) : TTool(id, 1) {}
  virtual void Paint(HDC dc) = 0;
  virtual void Reset() = 0;
};

TTool* GetCurrentTool();
// The previous tool.
TTool* SetCurrentTool(TTool* tool);
// The current tool's Command result, 0 without a current tool.
short SendToolCommand(WORD id);
