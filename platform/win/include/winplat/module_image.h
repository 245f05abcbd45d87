// What a module file carries: its export table, its compiled resources and its entry routines. Every
// module (a library file or the program itself) holds one VokModuleImage, generated at build time,
// and registers it with the platform when its ELF image initialises; LoadLibrary and the program
// entry find modules through these registrations.
#pragma once

#include <cstdint>

#include "win/types.h"

extern "C" {

struct VokExport {
  uint16_t ordinal;
  const char* name;  // may be nullptr for an export by ordinal only
  void* address;     // a function, or a variable for data exports
  uint8_t is_data;
};

// The compiled resource table of a module, as tools/rc writes it.
struct VokResourceImage {
  const unsigned char* data;
  uint32_t size;
};

typedef int (*VokLibMain)(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpCmdLine);
typedef int (*VokWep)(int nExitType);

#define VOK_MODULE_IMAGE_MAGIC 0x4B4F564Du  // "MVOK"

struct VokModuleImage {
  uint32_t magic;                      // VOK_MODULE_IMAGE_MAGIC
  const char* module_name;             // upper-cased base name: "TESSARY", "VOK"
  const VokExport* exports;
  uint32_t export_count;
  const VokResourceImage* resources;   // nullptr when the module has none
  VokLibMain lib_main;                 // nullptr: none (a library loads without one)
  VokWep wep;                          // nullptr: none
};

// Called from the constructor and destructor of the module's generated image source (at ELF
// initialisation and finalisation). A library's image becomes a loaded module: the one LoadLibrary is
// loading, or, when it came with the program or another module (bound at link time), a module of
// usage 1 that never drops below it. The program registers its own image, which the process entry
// makes the task's module. The image must stay valid until it is unregistered.
WINAPI_DECL void vok_register_module_image(const VokModuleImage* image);
WINAPI_DECL void vok_register_program_image(const VokModuleImage* image);
WINAPI_DECL void vok_unregister_module_image(const VokModuleImage* image);

}  // extern "C"
