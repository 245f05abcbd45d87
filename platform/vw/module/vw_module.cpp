// VW.DLL: the board library's module file. The calls live in libvokvw, shared with the bench side,
// so that the board state exists once per process.
