// The measuring tools of the main palette: azimuth and distance (6102) and perimeter and area
// (6103). The polyline clicked is the vector module's work chain, in the display datum while a
// measuring tool is current.
#pragma once

#include <windows.h>

#include "snaptool.h"

class TAzimuthBar;

enum { TOOL_MEASUREAZIMUTH = 6102, TOOL_MEASUREAREA = 6103 };

class TMeasureTool : public TSnapTool {
 public:
  explicit TMeasureTool(short id) : TSnapTool(id) {}
  // The segment in the video key colour (erasing a band).
  void DrawSegment(POINT start, POINT end, BOOL invert) override;
  // The band from the polyline's last point (start) to the cursor (end), red; a last vertex beyond
  // a side of the projection first gets its substitute pixel.
  void DrawSnapped(POINT start, POINT end, BOOL invert) override;
  void OnLButtonDown(WORD keys, POINT* point) override;
  void OnLButtonUp(WORD keys, POINT* point) override;
  void Paint(HDC dc) override;
  // The point lies within (-7, -7)-(+8, +8) of the first vertex: it then becomes its pixel.
  BOOL CloseOnFirstPoint(POINT* point);

 protected:
  // TRUE when the click added a vertex.
  BOOL AddPoint(WORD keys, POINT* point);
  // Empties the polyline; redraws the map window when it had vertices and redraw is asked.
  void EmptyPolyline(BOOL redraw);
  BOOL failed = FALSE;
};

class TAzimuthTool : public TMeasureTool {
 public:
  TAzimuthTool() : TMeasureTool(TOOL_MEASUREAZIMUTH) {}
  ~TAzimuthTool() override;
  void OnLButtonUp(WORD keys, POINT* point) override;
  void OnRButtonDown(WORD keys, POINT* point) override;
  void Activate() override;
  short Command(WORD id) override;
  HCURSOR GetCursor() override;
  TAzimuthBar* Bar() const { return bar; }

 private:
  TAzimuthBar* bar = nullptr;
};

class TAreaTool : public TMeasureTool {
 public:
  TAreaTool() : TMeasureTool(TOOL_MEASUREAREA) {}
  void OnLButtonUp(WORD keys, POINT* point) override;
  void OnRButtonDown(WORD keys, POINT* point) override;
  void Activate() override;
  short Command(WORD id) override;
  HCURSOR GetCursor() override;
};

// The two tools (they live as long as the program); 0 for another id.
TTool* MeasureTool(short id);
