// The serial communication functions: OpenComm, BuildCommDCB, SetCommState, GetCommState, ReadComm,
// WriteComm, FlushComm, GetCommError, CloseComm and the minor ones programs call around them.
//
// Ports COM1-COM4 come from the machine file ([Ports]); each is a Linux serial device, a
// pseudo-terminal or a simulated device of the bench (winplat/comm.h). A port id is the COM index
// (COM1 = 0). Queues are the sizes OpenComm was given; nothing blocks: ReadComm answers what is
// there, WriteComm queues what fits and the queue drains to the line on every comm call.
#pragma once

#include "win/types.h"

// OpenComm and SetCommState failures.
#define IE_BADID (-1)
#define IE_OPEN (-2)
#define IE_NOPEN (-3)
#define IE_MEMORY (-4)
#define IE_DEFAULT (-5)
#define IE_HARDWARE (-10)
#define IE_BYTESIZE (-11)
#define IE_BAUDRATE (-12)

// GetCommError bits.
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_CTSTO 0x0020
#define CE_DSRTO 0x0040
#define CE_RLSDTO 0x0080
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// EscapeCommFunction codes.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7

// Event mask bits (kept, never raised).
#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100

// COMSTAT status bits.
#define CSTF_CTSHOLD 0x01
#define CSTF_DSRHOLD 0x02
#define CSTF_RLSDHOLD 0x04
#define CSTF_XOFFHOLD 0x08
#define CSTF_XOFFSENT 0x10
#define CSTF_EOF 0x20
#define CSTF_TXIM 0x40

#pragma pack(push, 1)
// The device control block, 25 bytes. The flag bits of bytes 12 and 13 are ours to place.
typedef struct tagDCB {
  BYTE Id;            // port id (COM1 = 0)
  UINT BaudRate;      // plain figure: 110 .. 19200
  BYTE ByteSize;      // 4-8
  BYTE Parity;        // NOPARITY .. SPACEPARITY
  BYTE StopBits;      // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  UINT RlsTimeout;
  UINT CtsTimeout;
  UINT DsrTimeout;
  BYTE fBinary : 1;
  BYTE fRtsDisable : 1;
  BYTE fParity : 1;
  BYTE fOutxCtsFlow : 1;
  BYTE fOutxDsrFlow : 1;
  BYTE fDummy : 2;
  BYTE fDtrDisable : 1;
  BYTE fOutX : 1;
  BYTE fInX : 1;
  BYTE fPeChar : 1;
  BYTE fNull : 1;
  BYTE fChEvt : 1;
  BYTE fDtrflow : 1;
  BYTE fRtsflow : 1;
  BYTE fDummy2 : 1;
  char XonChar;
  char XoffChar;
  UINT XonLim;
  UINT XoffLim;
  char PeChar;
  char EofChar;
  char EvtChar;
  UINT TxDelay;
} DCB;

typedef struct tagCOMSTAT {
  BYTE status;        // CSTF_ bits
  UINT cbInQue;       // bytes in the receive queue
  UINT cbOutQue;      // bytes in the transmit queue
} COMSTAT;
#pragma pack(pop)

typedef DCB* LPDCB;
typedef COMSTAT* LPCOMSTAT;

#ifdef __cplusplus
static_assert(sizeof(DCB) == 25, "DCB is 25 bytes");
static_assert(__builtin_offsetof(DCB, RlsTimeout) == 6 && __builtin_offsetof(DCB, XonChar) == 14 &&
                  __builtin_offsetof(DCB, XonLim) == 16 && __builtin_offsetof(DCB, PeChar) == 20 &&
                  __builtin_offsetof(DCB, TxDelay) == 23,
              "DCB layout");
static_assert(sizeof(COMSTAT) == 5, "COMSTAT is 5 bytes");
#endif

// Opens "COM1".."COM4" (any case, a trailing ':' allowed) with receive and transmit queues of the
// given sizes. Returns the port id (COM index), or, checked in this order: IE_BADID when the name is
// not a COM1-4 name or the machine has no such port; IE_OPEN when it is already open (here, or by
// another process); IE_HARDWARE when the device cannot be opened; IE_MEMORY when a queue size is 0
// or the queues cannot be had (nothing is left open, so (name, 0, 0) probes "present and free").
// The line starts at the machine's default settings, DTR and RTS raised.
WINAPI_DECL int OpenComm(LPCSTR lpszDevControl, UINT cbInQueue, UINT cbOutQueue);
// Sends what the transmit queue holds (at most 100 ms on the real clock), releases the port.
// 0, or IE_BADID when the port is not open.
WINAPI_DECL int CloseComm(int idComDev);

// Parses a MODE text "COMn[:]baud[,parity[,data[,stop]]]" (n 1-9; baud 11, 15, 30, 60, 12, 24, 48,
// 96, 19 or the full figure; parity n/o/e/m/s; data 5-8; stop 1, 1.5, 2; omitted fields default to
// e, 7 and 1, or 2 stop bits at 110). Sets Id = n - 1, BaudRate, ByteSize, Parity, StopBits,
// fBinary = 1 and fParity, leaving every other field as it was. 0, or -1 with the DCB unchanged.
WINAPI_DECL int BuildCommDCB(LPCSTR lpszDef, DCB* lpdcb);
// Applies the settings to the port lpdcb->Id. 0; IE_NOPEN when the port is not open; IE_BYTESIZE for
// a ByteSize outside 4-8; IE_DEFAULT for a parity or stop-bit value out of range; IE_BAUDRATE for a
// rate the device cannot do. Nothing changes on failure.
WINAPI_DECL int SetCommState(const DCB* lpdcb);
// The DCB last set (Id = the port). 0, or IE_BADID when the port is not open.
WINAPI_DECL int GetCommState(int idComDev, DCB* lpdcb);

// Copies up to cbRead bytes of the receive queue; never waits (on the real clock an empty queue
// waits at most 1 ms for the line). The count, 0 when nothing came; while an error is latched,
// minus the count, until GetCommError clears it. IE_BADID when the port is not open.
WINAPI_DECL int ReadComm(int idComDev, void* lpvBuf, int cbRead);
// Queues what fits of cbWrite bytes. cbWrite when all fit; else minus the count taken, with CE_TXFULL
// latched. IE_BADID when the port is not open.
WINAPI_DECL int WriteComm(int idComDev, const void* lpvBuf, int cbWrite);
// Empties the transmit queue (0) or the receive queue (1), with what the device already sent us.
// 0; IE_BADID when the port is not open; IE_DEFAULT for another queue number.
WINAPI_DECL int FlushComm(int idComDev, int fnQueue);
// The latched CE_ bits, then clears them; CE_MODE for a port that is not open. Fills the COMSTAT
// when given: the queue counts, and on a serial device the CTS and DSR holds the DCB waits for.
WINAPI_DECL int GetCommError(int idComDev, COMSTAT* lpStat);

// Minor functions: accepted with little effect (DTR and RTS on a serial device). 0, or IE_BADID (for
// EscapeCommFunction and the break calls: -1) when the port is not open.
WINAPI_DECL LONG EscapeCommFunction(int idComDev, int nFunction);
// Returns the port's event word (never raised), NULL when the port is not open.
WINAPI_DECL UINT* SetCommEventMask(int idComDev, UINT fuEvtMask);
// The events raised since the last call among fnEvtClear (always 0).
WINAPI_DECL UINT GetCommEventMask(int idComDev, int fnEvtClear);
// Accepted; no message is ever posted. TRUE, or FALSE when the port is not open.
WINAPI_DECL BOOL EnableCommNotification(int idComDev, HWND hwnd, int cbWriteNotify, int cbOutQueue);
// Queues one byte ahead of the transmit queue: 0, or -1.
WINAPI_DECL int TransmitCommChar(int idComDev, char chTransmit);
// Puts one byte back at the head of the receive queue: 0, or -1.
WINAPI_DECL int UngetCommChar(int idComDev, char chUnget);
WINAPI_DECL int SetCommBreak(int idComDev);
WINAPI_DECL int ClearCommBreak(int idComDev);
