// DDEML: conversations between DDE instances, in this process through the instances' hidden
// windows, and between processes of the same Linux user through local sockets (winplat/dde.h).
//
// Callbacks run only when the owning task's message loop dispatches (nested loops included).
// Handles are looked up in tables on every use: a stale or foreign handle fails with
// DMLERR_INVALIDPARAMETER, never undefined behaviour.
//
// Departures: HSZ, HCONV and HDDEDATA are pointer-sized handle types (so NULL and the casts of
// Windows code work), which makes HSZPAIR 16 bytes and CONVCONTEXT's use in callbacks a pointer
// in a pointer-wide dwData1. Not built: DdeAbandonTransaction,
// asynchronous transactions (TIMEOUT_ASYNC fails with DMLERR_INVALIDPARAMETER), DdeReconnect,
// DdeQueryConvInfo, DdeSetUserHandle, DdeEnableCallback.
#pragma once

#include "win/types.h"

DECLARE_HANDLE(HSZ);
DECLARE_HANDLE(HCONV);
DECLARE_HANDLE(HCONVLIST);
DECLARE_HANDLE(HDDEDATA);

typedef struct tagHSZPAIR {
  HSZ hszSvc;
  HSZ hszTopic;
} HSZPAIR, *PHSZPAIR, *LPHSZPAIR;

#define CP_WINANSI 1004

#pragma pack(push, 1)
typedef struct tagCONVCONTEXT {
  WORD cb;  // sizeof(CONVCONTEXT)
  WORD wFlags;
  WORD wCountryID;
  SHORT iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
} CONVCONTEXT, *PCONVCONTEXT, *LPCONVCONTEXT;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(CONVCONTEXT) == 16 && offsetof(CONVCONTEXT, dwLangID) == 8);
#endif

// DdeInitialize flags.
#define APPCLASS_STANDARD 0x00000000L
#define APPCLASS_MONITOR 0x00000001L
#define APPCMD_CLIENTONLY 0x00000010L
#define APPCMD_FILTERINITS 0x00000020L
#define CBF_FAIL_SELFCONNECTIONS 0x00001000L
#define CBF_FAIL_CONNECTIONS 0x00002000L
#define CBF_FAIL_ADVISES 0x00004000L
#define CBF_FAIL_EXECUTES 0x00008000L
#define CBF_FAIL_POKES 0x00010000L
#define CBF_FAIL_REQUESTS 0x00020000L
#define CBF_FAIL_ALLSVRXACTIONS 0x0003F000L
#define CBF_SKIP_CONNECT_CONFIRMS 0x00040000L
#define CBF_SKIP_REGISTRATIONS 0x00080000L
#define CBF_SKIP_UNREGISTRATIONS 0x00100000L
#define CBF_SKIP_DISCONNECTS 0x00200000L
#define CBF_SKIP_ALLNOTIFICATIONS 0x003C0000L

// Transactions.
#define XCLASS_MASK 0xFC00
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYPF_NOBLOCK 0x0002
#define XTYPF_NODATA 0x0004
#define XTYPF_ACKREQ 0x0008
#define XTYP_MASK 0x00F0
#define XTYP_ERROR (0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_ADVDATA (0x0010 | XCLASS_FLAGS)
#define XTYP_ADVREQ (0x0020 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_ADVSTART (0x0030 | XCLASS_BOOL)
#define XTYP_ADVSTOP (0x0040 | XCLASS_NOTIFICATION)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_XACT_COMPLETE (0x0080 | XCLASS_NOTIFICATION)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REGISTER (0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_UNREGISTER (0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_WILDCONNECT (0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK)

#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FDEFERUPD 0x4000
#define DDE_FACKREQ 0x8000
#define DDE_FRELEASE 0x2000
#define DDE_FREQUESTED 0x1000
#define DDE_FAPPSTATUS 0x00FF
#define DDE_FNOTPROCESSED 0x0000

#define HDATA_APPOWNED 0x0001
#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define DNS_FILTERON 0x0004
#define DNS_FILTEROFF 0x0008
#define TIMEOUT_ASYNC 0xFFFFFFFFUL
#define CADV_LATEACK 0xFFFF

#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

// dwData1 carries a CONVCONTEXT* for XTYP_CONNECT and XTYP_WILDCONNECT, and for XTYP_ADVREQ the
// links still to come in its low word; dwData2 is TRUE for a connection from the same instance.
typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2,
                                        HDDEDATA hData, ULONG_PTR dwData1, ULONG_PTR dwData2);

// Starts an instance: DMLERR_NO_ERROR and *pidInst set, or DMLERR_INVALIDPARAMETER (no callback,
// *pidInst not 0), DMLERR_SYS_ERROR (no hidden window). The instance's hidden window has its own
// class and procedure.
WINAPI_DECL UINT DdeInitialize(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
// Ends every conversation of the instance (partners get their XTYP_ADVSTOPs and XTYP_DISCONNECT),
// unregisters its services, frees its string and data handles. FALSE for a bad instance.
WINAPI_DECL BOOL DdeUninitialize(DWORD idInst);

// String handles: one table per process, names compared without regard to case, at most 255
// characters; use counts kept per instance. 0 on failure.
WINAPI_DECL HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage);
WINAPI_DECL BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
WINAPI_DECL BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
// Copies the text (at most cchMax - 1 characters and a NUL); the text's length, or with psz NULL
// the length alone; 0 for a bad handle.
WINAPI_DECL DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
// -1, 0, 1 comparing the texts without regard to case; 0 handles sort first.
WINAPI_DECL int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

// Registers (DNS_REGISTER) or unregisters (DNS_UNREGISTER; hsz1 0 = every one) a service; a
// registered service listens for other processes too. Non-zero on success.
WINAPI_DECL HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

// Connects to the first server that accepts (this process's instances first, then other
// processes' sockets, oldest first); a 0 service or topic asks every server (XTYP_WILDCONNECT)
// and takes the first pair. pCC NULL gives the server the default context. 0 and
// DMLERR_NO_CONV_ESTABLISHED when none accepts.
WINAPI_DECL HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, LPCONVCONTEXT pCC);
// One conversation per server and pair that accepts (a 0 service or topic asks every server for
// its pairs); hConvList, when given, is disconnected and replaced. 0 when none accepts.
WINAPI_DECL HCONVLIST DdeConnectList(DWORD idInst, HSZ hszService, HSZ hszTopic,
                                     HCONVLIST hConvList, LPCONVCONTEXT pCC);
// The conversation after hConvPrev (0 = the first) of a list; 0 after the last.
WINAPI_DECL HCONV DdeQueryNextServer(HCONVLIST hConvList, HCONV hConvPrev);
// Ends every conversation of the list and frees it. FALSE for a bad list.
WINAPI_DECL BOOL DdeDisconnectList(HCONVLIST hConvList);
// Ends a conversation: the partner gets its XTYP_ADVSTOPs and XTYP_DISCONNECT. FALSE for a bad one.
WINAPI_DECL BOOL DdeDisconnect(HCONV hConv);
// A synchronous transaction (timeout in ms): XTYP_REQUEST returns a data handle the caller frees;
// XTYP_EXECUTE, XTYP_POKE, XTYP_ADVSTART (| XTYPF_NODATA, XTYPF_ACKREQ) and XTYP_ADVSTOP return
// TRUE. 0 on failure with DMLERR_NOTPROCESSED, DMLERR_BUSY, a time-out code, DMLERR_REENTRANCY
// (a synchronous transaction of the instance is already waiting) or DMLERR_INVALIDPARAMETER.
// cbData = 0xFFFFFFFF passes a data handle in pData. *pdwResult receives the DDE_ status bits.
WINAPI_DECL HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                          UINT wFmt, UINT wType, DWORD dwTimeout,
                                          LPDWORD pdwResult);
// Sends XTYP_ADVREQ for every live link on (topic, item) of the instance's conversations, at once,
// and the answers to the clients. FALSE for a bad instance.
WINAPI_DECL BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem);

// Data handles: cb bytes copied from pSrc + cbOff (zeros when pSrc is NULL), tagged with an item
// and a format. HDATA_APPOWNED handles live until DdeFreeDataHandle; others are DDEML's once
// returned from a callback or passed to a transaction.
WINAPI_DECL HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff,
                                         HSZ hszItem, UINT wFmt, UINT afCmd);
// Writes cb bytes at cbOff, growing the block; the handle, or 0.
WINAPI_DECL HDDEDATA DdeAddData(HDDEDATA hData, LPBYTE pSrc, DWORD cb, DWORD cbOff);
// Copies min(cbMax, size - cbOff) bytes and returns that count; pDst NULL returns the size.
WINAPI_DECL DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
WINAPI_DECL LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
WINAPI_DECL BOOL DdeUnaccessData(HDDEDATA hData);
WINAPI_DECL BOOL DdeFreeDataHandle(HDDEDATA hData);

// The instance's last error, reset by the call.
WINAPI_DECL UINT DdeGetLastError(DWORD idInst);
