// The DDE server: service "Vok" with the topics "System" and "CartoWnd". Other programs read the
// map window's placement and key colour, the datum, projection and extent of the map shown (also
// as an advise loop on "CartoParam") and the themes of the navigation index, and command a move to
// a position or the saving of the current video frame.
//
// One static instance, run by DDEML in the program's message loop (nested loops included): a go-to
// runs the navigation inside the callback. A request the server cannot serve (an unknown topic,
// item or format, a block too short or out of range) is answered 0 and changes nothing.
#pragma once

#include <windows.h>

#include "navpos.h"

// The go-to command block of format "CF_CARTOFRAME" (95 bytes at least).
#pragma pack(push, 1)
struct TCartoFrameBlock {
  WORD format;            // the number of "CF_CARTOFRAME"
  double position[2];     // latitude and longitude, or projected x and y
  short datum;            // 0-3
  short projection;       // -1 geographic, else a projection of the geodesy library
  BYTE parameters[64];    // projection parameters: the central meridian first, as f64
  TNavPosition navigation;  // key = the scale denominator, format, theme
};
#pragma pack(pop)
static_assert(sizeof(TCartoFrameBlock) == 95, "TCartoFrameBlock");

// Bytes of the "CF_WINDOWATTRIB" and "CF_CARTOPARAM" answers.
enum { DDE_WINDOWATTRIB_SIZE = 12, DDE_CARTOPARAM_SIZE = 134, DDE_VIDEOFILE_PATH = 80 };

class TDdeServer {
 public:
  enum { TopicSystem, TopicCartoWnd, TopicCount };
  enum { FormatText, FormatWindowAttrib, FormatCartoParam, FormatCartoFrame, FormatVideoFile,
         FormatCount };
  enum { Changed = 0x1 };

  // Starts the server once the program's instance handle is known: DDEML, the string handles, the
  // registered formats, the service. FALSE when DDEML refused (the server then stays inert and
  // every other call does nothing) or when it already runs.
  static BOOL Start();
  // Frees the cached CartoParam data, unregisters the service, frees the string handles and ends
  // DDEML (clients get their disconnects). Nothing when not started.
  static void Stop();

  // A client has an advise loop on "CartoParam".
  static BOOL HasCartoParamAdvise();
  // Marks the cartographic parameters changed.
  static void SetChanged();
  // DdePostAdvise for topic "CartoWnd", item "CartoParam".
  static void PostCartoParamAdvise();

  // A connect offering context cc (NULL: none) is accepted: without one when ours has code page
  // 1004 and no language; with one whose flags, code page and language equal ours.
  static BOOL MatchContext(const CONVCONTEXT* cc);

  // Tests: the DDEML instance (0 when inert), open conversations and CartoParam advise loops.
  static DWORD Instance();
  static short ConversationCount();
  static WORD CartoParamAdviseCount();

  // The commands of topic "System", also run by the tests: TRUE when done.
  // Moves the map to the block's position (datum 0-3, projection -1..3, the scale denominator
  // turned into its scale code); TRUE when the navigation gave a frame number.
  static BOOL ExecGoTo(const TCartoFrameBlock& block);
  // Saves the current video frame without overlay as a BMP file at path.
  static BOOL ExecShowVideoFile(LPCSTR path);

 private:
  struct TItem;
  typedef HDDEDATA (*THandler)(UINT type, short format, TItem& item);
  struct TItem {
    HSZ hsz;
    THandler handler;
    WORD spare;  // the advise count of "CartoParam"
  };
  struct TTopic {
    HSZ hsz;
    TItem* items;
    short itemCount;
    short itemNameLength;  // sum of the item names' lengths
  };

  static HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                    HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
  static HDDEDATA WildConnect(HSZ topic, HSZ service, const CONVCONTEXT* cc);
  static HDDEDATA Execute(HSZ topic, HDDEDATA data);
  static HDDEDATA Transaction(UINT type, UINT format, HSZ topic, HSZ item);
  static short FormatIndex(UINT format);
  static HDDEDATA TextAnswer(LPCSTR text, DWORD size, HSZ item);
  static HDDEDATA ItemNames(short topic, HSZ item);

  static HDDEDATA OnSysItems(UINT type, short format, TItem& item);
  static HDDEDATA OnTopics(UINT type, short format, TItem& item);
  static HDDEDATA OnStatus(UINT type, short format, TItem& item);
  static HDDEDATA OnFormats(UINT type, short format, TItem& item);
  static HDDEDATA OnHelp(UINT type, short format, TItem& item);
  static HDDEDATA OnTopicItemList(UINT type, short format, TItem& item);
  static HDDEDATA OnWindowAttrib(UINT type, short format, TItem& item);
  static HDDEDATA OnCartoParam(UINT type, short format, TItem& item);
  static HDDEDATA OnThemeList(UINT type, short format, TItem& item);
  static void FillCartoParam(BYTE* block);

  static DWORD idInst;
  static HSZ hszService;
  static CONVCONTEXT context;
  static short convCount;
  static UINT formats[FormatCount];
  static short topicNameLength;
  static TTopic topics[TopicCount];
  static TItem systemItems[5];
  static TItem cartoItems[4];
  static HDDEDATA cartoParamData;
  static WORD flags;
};
