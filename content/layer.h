// Layers: the in-memory layer, the LAYER record of the user base and its operations, and the
// layer table (the layers selected to work with, and the active one among them).
#pragma once

#include <windows.h>

#include "../vector/dbitem.h"
#include "hugearr.h"

class TNotes;
class TUserDb;

// Pen styles of a layer (the Windows pen styles 0-4), brush kinds (the Windows brush styles).
enum { LK_SOLID = 0, LK_HOLLOW = 1, LK_HATCHED = 2 };
enum { LAYER_NAMELEN = 17 };

class TLayer : public TDbItem {
 public:
  // A layer deleted while the base is open is flagged DI_DELETED | DI_HIDDEN.
  enum : BYTE { Deleted = DI_DELETED | DI_HIDDEN };

  // Empty name, solid 2-pixel pen, transparent background, hollow brush, all colours black.
  void SetDefaults();
  void Copy(const TLayer& other) { *this = other; }
  // lstrcmp of the names.
  int CompareName(const TLayer& other) const;
  // TRUE when the names (exact) and every style field agree.
  BOOL SameStyle(const TLayer& other) const;
  BOOL IsDeleted() const { return (flags & DI_DELETED) != 0; }
  // Colours as COLORREF (red in the low byte) from the stored blue, green, red bytes.
  COLORREF PenColor() const { return RGB(penColor[2], penColor[1], penColor[0]); }
  COLORREF BrushBackColor() const { return RGB(brushBack[2], brushBack[1], brushBack[0]); }
  COLORREF BrushColor() const { return RGB(brushFore[2], brushFore[1], brushFore[0]); }
  void SetPenColor(COLORREF c) { SetBgr(penColor, c); }
  void SetBrushBackColor(COLORREF c) { SetBgr(brushBack, c); }
  void SetBrushColor(COLORREF c) { SetBgr(brushFore, c); }
  // The pen width drawn: the thickness for line style 0, else 1.
  int PenWidth() const { return lineStyle == PS_SOLID ? thickness : 1; }

  char name[LAYER_NAMELEN + 1] = "";
  BYTE lineStyle = 0;
  BYTE thickness = 2;
  BYTE bkMode = TRANSPARENT;
  BYTE penColor[3] = {0, 0, 0};   // blue, green, red
  BYTE brushBack[3] = {0, 0, 0};  // between hatch lines when opaque
  BYTE brushFore[3] = {0, 0, 0};  // the brush colour
  short hatch = 0;
  short brushKind = LK_HOLLOW;

 private:
  static void SetBgr(BYTE* bgr, COLORREF c) {
    bgr[0] = GetBValue(c);
    bgr[1] = GetGValue(c);
    bgr[2] = GetRValue(c);
  }
};

// The stored LAYER record (46 bytes).
#pragma pack(push, 1)
struct TLayerRecord {
  BYTE penColor[4];    // blue, green, red, unused
  BYTE brushBack[4];
  BYTE brushFore[4];
  char name[18];
  BYTE lineStyle;
  BYTE thickness;
  BYTE bkMode;
  BYTE brush;          // EncodeBrush
  LONG reserved[3];    // written as 0
};
#pragma pack(pop)
static_assert(sizeof(TLayerRecord) == 46);
static_assert(offsetof(TLayerRecord, name) == 12);
static_assert(offsetof(TLayerRecord, lineStyle) == 30);
static_assert(offsetof(TLayerRecord, brush) == 33);
static_assert(offsetof(TLayerRecord, reserved) == 34);

// Brush code: 0 hollow, 1 solid, 2 + hatch for a hatched brush.
BYTE EncodeBrush(short kind, short hatch);
void DecodeBrush(BYTE code, short* kind, short* hatch);
void LayerToRecord(const TLayer& layer, TLayerRecord& record);
void RecordToLayer(const TLayerRecord& record, TLayer& layer);

// LAYER records of the user base. Each works in the document's task; the current record is the
// engine's current record.
// The address of the layer named name (key 1005, equal; made current), 0 when absent.
DWORD FindLayerByName(TUserDb& db, LPCSTR name);
// The layers in name order: 0 while a layer is found (made current), else the engine status.
int FirstLayerByName(TUserDb& db);
int NextLayerByName(TUserDb& db);
// The name of the current record (buffer of at least 18 bytes): the engine status.
int LayerNameKey(TUserDb& db, LPSTR buffer);
// Reads the layer at address into layer (address included, the brush decoded): address, or 0
// when it cannot be read (layer unchanged).
DWORD ReadLayer(TUserDb& db, DWORD address, TLayer& layer);
// Transaction "004": creates the record with its name key and, when notes reports a change, its
// notes. The new address (also stored in layer), 0 when the engine failed (aborted).
DWORD CreateLayer(TUserDb& db, TLayer& layer, TNotes* notes);
// Transaction "005": rewrites the record at address from layer (name key rewritten when the name
// changed, notes when changed). 0, or the failing engine status (aborted).
int ModifyLayer(TUserDb& db, DWORD address, const TLayer& layer, TNotes* notes);
// Transaction "006": deletes the layer's notes and the record. 0, or the failing engine status.
int DeleteLayer(TUserDb& db, DWORD address);
// The colours, brush code and background mode written field by field, outside any transaction
// (the caller holds the record-type lock). 0 or the engine status.
int WriteLayerBrush(TUserDb& db, DWORD address, const TLayer& layer);
// Inside the caller's transaction: the notes' text becomes the notes of the layer at address (0:
// the current record). 0 or the engine status.
int WriteLayerNotes(TUserDb& db, DWORD address, TNotes* notes);

// The layer table: the selected layers and the active index (-1 none).
template <>
struct THugeTraits<TLayer> {
  static void Copy(TLayer* slot, const TLayer& src) { *slot = src; }
  static int Equal(const TLayer& elem, const TLayer& item) { return elem.address != item.address; }
  static int Compare(const TLayer& item, int, const TLayer& elem) {
    return elem.address < item.address ? -1 : (item.address < elem.address ? 1 : 0);
  }
  static TLayer Blank() { return TLayer{}; }
};
using TLayerTable = THugeArray<TLayer>;

TLayerTable& GetLayerTable();
short& ActiveLayerIndexRef();
// The active layer of the table, nullptr when none.
TLayer* ActiveLayer();
// The table's layer at index, nullptr beyond the last.
TLayer* LayerAt(short index);
// The index of the not-deleted layer at address, -1 when none.
short FindLayer(DWORD address);
// Appends a copy of layer: its index, -1 when the table cannot grow.
short AppendLayer(const TLayer& layer);
// Number of layers in the table (deleted ones included).
WORD LayerCount();
// No layer in the table (the menu's test).
BOOL LayerTableEmpty();
// Frees the table; no active layer.
void FreeLayerTable();
