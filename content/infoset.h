// The information set: the current feature of the user base (its address, its owner layer, its
// document), the five information windows and the link tools that add and remove information.
// One set exists while the main tool palette does; its indicators in the palette show which kinds
// of information the feature has.
#pragma once

#include <windows.h>

#include "infownd.h"

class TDatabase;

// Record kinds of ElementMatches.
enum { IK_ICON = 1, IK_POLYGON = 2, IK_CHAIN = 4, IK_MULTICHAIN = 8, IK_NODE = 0x10 };
// Palette controls of the set.
enum { TOOL_CUTLINKS = 6413, TOOL_LINKNOTE = 6414, TOOL_LINKBMP = 6415, TOOL_LINKFILE = 6416,
       TOOL_LINKVIDEO = 6417, IND_NOTES = 6419, IND_ATTRIBUTES = 6420, IND_IMAGE = 6421,
       IND_FILE = 6422, IND_VIDEO = 6423 };

class TInfoSet {
 public:
  // Creates the five windows and becomes the global set.
  TInfoSet();
  // Destroys the windows (video, file, attributes, image, notes).
  ~TInfoSet();
  TInfoSet(const TInfoSet&) = delete;
  TInfoSet& operator=(const TInfoSet&) = delete;

  // The feature becomes current (0: none): every link refreshed, button 6413 updated.
  void SetElement(TDatabase* document, DWORD address, DWORD layer);
  void Clear() { SetElement(0, 0, 0); }
  // Any information other than the attributes.
  BOOL HasLinks();
  void RemoveAllLinks();
  void OpenWindow(short toolId);
  void DrawIndicator(HDC hdc, short toolId);
  // The feature's owner layer is the active layer and its type is among the kinds (IK_...).
  BOOL ElementMatches(DWORD address, WORD kinds);

  // The link tools of the palette, on the current feature.
  void CutLinks();
  void LinkNote();
  void LinkBmpImage();
  void LinkExternalFile();
  void LinkVideoImage();

  // The link of a tool id, nullptr for another id.
  TInfoLink* LinkOf(short toolId);
  // Invalidates the link's indicator and reloads its open window.
  void RefreshLink(TInfoLink* link);
  // The feature held without refreshing anything (a test on another feature).
  void Hold(TDatabase* doc, DWORD address, DWORD owner) {
    document = doc;
    element = address;
    layer = owner;
  }
  // Enables button 6413 when the feature has information.
  void UpdateCutButton();

  DWORD Element() const { return element; }
  DWORD Layer() const { return layer; }
  TDatabase* Document() const { return document; }
  TNotesInfoWnd& NotesWindow() { return notes; }
  TImageInfoWnd& ImageWindow() { return image; }
  TAttributesInfoWnd& AttributesWindow() { return attributes; }
  TFileInfoWnd& FileWindow() { return file; }
  TVideoInfoWnd& VideoWindow() { return video; }

 private:
  // The link or picture path chosen in the open-file dialog: FALSE when cancelled.
  BOOL ChooseFile(BYTE subtype, LPSTR path);

  DWORD element = 0;
  DWORD layer = 0;
  TDatabase* document = nullptr;
  TNotesInfoWnd notes;
  TImageInfoWnd image;
  TAttributesInfoWnd attributes;
  TFileInfoWnd file;
  TVideoInfoWnd video;
};

// The global set, nullptr when none exists.
TInfoSet* GetInfoSet();
// Creates the set when none exists (the palette's start); Destroy frees it.
TInfoSet* CreateInfoSet();
void DestroyInfoSet();
// The same tests and removal for another feature; the current feature is put back afterwards.
BOOL ElementHasLinks(TDatabase* document, DWORD address);
void RemoveElementLinks(TDatabase* document, DWORD address);
// The address of the current feature, 0 for none.
DWORD CurrentInfoElement();
// The palette's part: a command 6413-6417 (TRUE when it was one), the new current item
// (UM_CURRENTITEMCHANGED), an indicator's paint and click (TRUE for 6419-6423).
BOOL InfoSetCommand(short id);
void InfoSetItemChanged(WPARAM selected, LPARAM addresses);
BOOL InfoSetPaint(short id, HDC hdc);
BOOL InfoSetClick(short id);
