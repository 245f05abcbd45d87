// The process entry of every program: the platform runs the program's start-up table and WinMain.
#include "windows.h"
#include "winplat/program.h"

int main(int argc, char** argv) {
  return win::program_main(argc, argv, vok_startup_table, &WinMain);
}
