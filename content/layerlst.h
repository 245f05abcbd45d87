// The selected-layer list: the layers of the layer table in display order, with their display state
// and the active entry, saved per user in the user base. It also steps the graphic types through
// the displayed layers (loading and drawing them) and turns clicks into the current item.
//
// One instance lives in the user-base document (UserDb.layers); its constructor makes it the
// program's current list (CurrentLayerList), which the stepping timer uses.
#pragma once

#include <windows.h>

class TDatabase;
class TGraphicSelect;

#pragma pack(push, 1)
struct TLayerEntry {
  enum : BYTE { WasDisplayed = 1, Displayed = 2, Active = 4 };
  DWORD address;
  DWORD stamp;     // the engine's time stamp of the record when listed
  BYTE flags;
  WORD position;   // display position, 0 first (topmost)
  WORD slot;       // index of the layer's objects in the graphic types' arrays

  BOOL TestFlag(BYTE bit) const { return (flags & bit) != 0; }
  // The previous state of the bit.
  BOOL SetFlag(BYTE bit, BOOL on) {
    BOOL was = TestFlag(bit);
    flags = on ? BYTE(flags | bit) : BYTE(flags & ~bit);
    return was;
  }
  WORD Slot() const { return slot; }
  void SetSlot(WORD s) { slot = s; }
};
#pragma pack(pop)
static_assert(sizeof(TLayerEntry) == 13);

// TLayerList::Step flags.
enum {
  LS_START = 1, LS_CHANGED = 2, LS_DISPLAYED = 4, LS_HIDDEN = 8, LS_BACKWARDS = 16,
  LS_FIRSTSHOWN = 5, LS_NEXTSHOWN = 4, LS_LASTSHOWN = 21, LS_PREVSHOWN = 20,
};
// TLayerList::Cycle commands (bits 13-15; the rest the type id).
enum { CY_RESET = 0xE000, CY_RELOAD = 0x6000, CY_SELECT = 0xC000, CY_NEXT = 0xA000 };
// State bits.
enum { LL_NODRAW = 0x4 };

class TLayerList {
 public:
  static constexpr WORD Grow = 15;
  explicit TLayerList(TDatabase* document);
  ~TLayerList();
  TLayerList(const TLayerList&) = delete;
  TLayerList& operator=(const TLayerList&) = delete;

  // Empty blocks, count 0, unsorted, no active entry. FALSE when memory is short.
  BOOL Reset();
  // Frees both blocks (an empty list without blocks).
  void Free();
  // Appends a copy with slot = its index: the entry index, -1 when memory is short.
  short Add(const TLayerEntry& entry);
  // Sorts by address and rebuilds the display order.
  void Sort();
  void BuildOrder();
  WORD Count() const { return count; }
  BOOL IsEmpty() const { return count == 0; }
  // The entry at display position, nullptr beyond the count.
  TLayerEntry* EntryAtPosition(WORD position);
  // The entry of address (after sorting), nullptr when absent.
  TLayerEntry* EntryOf(DWORD address);

  // Linear search over the positions: the slot or -1; remember sets the step position there.
  short FindByAddress(DWORD address, BOOL remember);
  // 0 absent (also empty list or address 0), 1 listed, 2 displayed.
  short SelectionState(DWORD address);
  // The slot of the entry reached and its address (0 and -1 at the end).
  short Step(WORD flags, DWORD* address);
  // The slot of the active entry and its address (-1 and 0 when empty).
  short ActiveEntry(DWORD* address);
  DWORD ActiveLayerDba();
  // The listed layer at address becomes the active entry (its flags unchanged).
  void SetActive(DWORD address);
  // The layer's brush kind is not hollow (0: the active layer).
  BOOL LayerHasBrush(DWORD address);
  // The name of the layer from the layer table, "" when absent.
  LPCSTR LayerName(DWORD address);
  // Order box of dialog 134: fill it (the index of the active item) and read it back.
  short FillListBox(HWND control);
  void ReadListBox(HWND control);
  BOOL SelectionChanged();
  // After the layer dialogs: one entry per not-deleted layer of the table, old order kept.
  void Rebuild();
  // The user's saved list (File > Open, File > Close). Save frees the list; 0 or engine status.
  int Load();
  int Save();

  // Graphic types and drawing.
  // The ids in order (ending with -1): -1 for an empty type list, else 0, -1 (count), -2
  // (repeated), -3 (unknown); the order taken only for 0.
  short SetTypeOrder(const short* ids);
  void BuildSelectors(BOOL build);
  // hdc 0: the map window's DC.
  void DrawLayers(HDC hdc);
  // Selects the layer's pen and brush (0: the active layer) after SaveDC; Restore undoes it.
  void SelectLayerTools(HDC hdc, DWORD address);
  void RestoreLayerTools(HDC hdc);
  void FlushTypes();

  // Stepping and picking.
  void Cycle(WORD command);
  void ResetCycle();
  BOOL IsCycling() const { return timer != 0; }
  void StopCycle();
  // keys -1 continues the last pick. The layer of the item found, 0 none.
  DWORD PickAt(short keys, POINT* point);
  DWORD PickNext();
  static void CALLBACK OnCycleTimer(HWND, UINT, UINT, DWORD);

  WORD TestState(WORD bits) const { return state & bits; }
  void SetState(WORD bits, BOOL on) { state = on ? WORD(state | bits) : WORD(state & ~bits); }
  TDatabase* Document() const { return document; }

 private:
  TLayerEntry* Entries() const;
  WORD* Order() const;
  void Unlock() const;
  int Compare(DWORD a, DWORD b) const { return a < b ? -1 : (a > b ? 1 : 0); }
  short Bisect(DWORD address);
  void DrawOneLayer(HDC hdc, DWORD address, WORD slot, TGraphicSelect* skip, BOOL preferLast);

  TDatabase* document;
  HLOCAL entries = 0;
  HLOCAL order = 0;
  short sorted = 0;
  WORD count = 0;
  WORD stepPosition = 0;
  WORD active = WORD(-1);
  HPEN pen = 0;
  HBRUSH brush = 0;
  TGraphicSelect* current = nullptr;
  DWORD layer = 0;
  TGraphicSelect* forced = nullptr;
  UINT timer = 0;
  WORD state = 0;
};

class TUserDb;
// The user base opened: its saved list loaded and the graphic types built for it.
void LayersOpened(TUserDb& db);
// The user base is closing: with layers, the graphic types saved, their objects released and the
// list saved; then the layer table freed.
void LayersClosing(TUserDb& db);

// The program's current list (the user-base document's), nullptr before it exists.
TLayerList* CurrentLayerList();
// Cycle with 0xE000 on the current list (after each new frame).
void RefreshLayerDisplay();
// The current list's DrawLayers and IsCycling; FALSE / nothing without a list.
void DrawLayers(HDC hdc);
BOOL LayersCycling();
// The address of the current list's active entry, 0 when none.
DWORD ActiveLayerDba();
