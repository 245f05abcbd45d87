// The icon graphic type: one object per entry of the selected-layer list, which loads the icons of
// its layer in view through the spatial index, draws them in the order of the icon display list,
// picks them under the mouse and highlights the current one.
#pragma once

#include <windows.h>

#include <vector>

#include "graphsel.h"
#include "spatial.h"

// One icon found in the view.
#pragma pack(push, 1)
struct TIconHit {
  DWORD address;   // the CARTO_ICON record
  WORD position;   // its bitmap's position in the display snapshot
  short x, y;      // its point in the map window
  // By bitmap position, then y, then x.
  static int Compare(const TIconHit& a, const TIconHit& b);
};
struct TPickHit {
  TIconHit hit;
  DWORD bitmap;
};
#pragma pack(pop)
static_assert(sizeof(TIconHit) == 10 && sizeof(TPickHit) == 14);

class TIconSelect : public TSpatialOwner, public TGraphicSelect {
 public:
  TIconSelect();
  ~TIconSelect() override;

  void Paint(HDC hdc) override;
  void Reset() override { Unselect(); }
  void Show(BOOL shown) override;
  short Pick(DWORD layer) override;
  short PickNext(DWORD layer) override;
  void Unselect() override;
  short DeleteCurrent() override;
  void Flush(BOOL all) override;
  void DrawLayer(DWORD layer, HDC hdc) override;
  short TypeId() override { return GT_ICON; }
  TGraphicSelect* First() override;
  TGraphicSelect** NextLink() override;
  TGraphicSelect** PrevLink() override;
  WORD ElementSize() override { return sizeof(TIconSelect); }
  BOOL IsVisible(BOOL force) override;
  BOOL LoadsAllLayers() override { return 0; }
  short LoadLayer(DWORD layer) override;
  DWORD DisplayFlags() override;
  void ClearResults() override;
  void SetDisplayFlags(LONG flags) override;

  // The spatial query's callback for each icon of the layer in view (the record is current).
  int Found() override;
  // Adds a hit to the found array in order.
  void AddHit(const TIconHit& hit);
  // Removes the hit of the icon record: TRUE when there was one.
  BOOL RemoveHit(DWORD address);
  const std::vector<TIconHit>& Hits() const { return found; }

 private:
  TIconQuery query;
  std::vector<TIconHit> found;  // sorted by TIconHit::Compare
  DWORD loading = 0;            // the layer being loaded
};

// The hit list of the last pick and its current hit (-1 none).
const std::vector<TPickHit>& IconHitList();
short CurrentIconHit();

// The CARTO_ICON record (57 bytes).
#pragma pack(push, 1)
struct TCartoIconRecord {
  DWORD code;        // spatial cell code of the point
  double point[2];   // latitude, longitude in the user base's datum
  DWORD layer;
  BYTE reserved1[12];
  DWORD frames[2];   // the linked videodisc frames
  BYTE reserved2[13];
};
#pragma pack(pop)
static_assert(sizeof(TCartoIconRecord) == 57 && offsetof(TCartoIconRecord, layer) == 20);
static_assert(offsetof(TCartoIconRecord, frames) == 36);

// The icons' record operations.
// Transaction "017": the filled record created with bitmap and added to object's found array at
// pixel. FALSE when the bitmap is not in the display snapshot or a step failed (nothing kept).
BOOL CreateIcon(const TCartoIconRecord& record, DWORD bitmap, POINT pixel, TIconSelect* object);
// The place tool's part: pixel converted to ground, the record filled for layer, CreateIcon.
BOOL PlaceIcon(DWORD bitmap, POINT pixel, DWORD layer, TIconSelect* object);
// Transaction "018": the hit's icon (of layer) moved to pixel; on success the hit is added again
// at its new point. Any failure aborts and leaves the record as it was.
BOOL MoveIcon(const TPickHit& hit, DWORD layer, POINT pixel, TIconSelect* object);
// Transaction "019": the current hit's icon deleted and removed from object's found array.
BOOL DeleteIcon(TIconSelect* object);
// 2 icons present, 3 none, 4 the key lock was refused.
short LayerHasIcons(DWORD layer);
// The ribbon's current bitmap (0 none).
void SetRibbonBitmap(DWORD bitmap);
DWORD RibbonBitmap();
