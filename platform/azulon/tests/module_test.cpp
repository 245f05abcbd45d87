// Azulon.dll as the program sees it: loaded by name, its exports by ordinal and its resources.
#include <gtest/gtest.h>

#include <cstring>

#include "azulon/azulon.h"
#include "windows.h"
#include "winplat/module.h"

namespace {

// MAKEINTRESOURCE carries the ordinal in the pointer argument itself, so GetProcAddress looks the
// export up by number and not by name. The cast to void* lets exported functions and exported
// variables be compared in one table.
void* export_of(HINSTANCE h, int ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(ordinal)));
}

TEST(AzulonModule, LoadsByNameAndExportsByOrdinal) {
  HINSTANCE h = LoadLibrary("AZULON.DLL");
  // By the Windows convention a LoadLibrary result below 32 is an error code and not a handle. The
  // check is an ASSERT because everything after it uses the handle.
  ASSERT_GE(reinterpret_cast<UINT_PTR>(h), 32u);
  EXPECT_EQ(win::module_name(h), "AZULON");
  struct Export {
    int ordinal;
    // For a variable such as Pi or CurrentContext this is the address of the variable itself, not
    // its value.
    const void* address;
  } const exports[] = {
      {2, reinterpret_cast<const void*>(&GroundToPixel)},
      {3, reinterpret_cast<const void*>(&PixelToGround)},
      {4, reinterpret_cast<const void*>(&AttachMapWindow)},
      {6, &HookHandle},
      {8, &Pi},
      {9, &DegreesPerRadian},
      {11, &DefaultReal},
      {13, reinterpret_cast<const void*>(&GetDatumNames)},
      {14, &DatumTable},
      {15, reinterpret_cast<const void*>(&GeodesicDirect)},
      {16, reinterpret_cast<const void*>(&GeodesicInverse)},
      {18, reinterpret_cast<const void*>(&MakeProjection)},
      {19, reinterpret_cast<const void*>(&ProjectedToGeographic)},
      {20, reinterpret_cast<const void*>(&CheckZone)},
      {21, reinterpret_cast<const void*>(&GetProjectionLimits)},
      {29, reinterpret_cast<const void*>(&GeographicToProjected)},
      {30, reinterpret_cast<const void*>(&ChangeDatum)},
      {31, reinterpret_cast<const void*>(&SetNavigationDirectory)},
      {34, reinterpret_cast<const void*>(&GetCentrePixel)},
      {35, &CurrentContext},
  };
  for (const Export& e : exports) EXPECT_EQ(export_of(h, e.ordinal), e.address) << e.ordinal;
  // These ordinals lie in the gaps of the table above: 22 and 28 are the two ends of the longest
  // gap, and 36 is one past the last export.
  for (int unused : {1, 5, 7, 10, 12, 17, 22, 28, 32, 33, 36}) {
    EXPECT_EQ(export_of(h, unused), nullptr) << unused;
  }
  // The program reads the context through the variable at ordinal 35.
  auto* context = *static_cast<TGeoContextRecord**>(export_of(h, 35));
  EXPECT_EQ(context, CurrentContext);
  FreeLibrary(h);
}

// String 1 (the program makes the internal base's user identifier of it) and the datum names of
// RCDATA 1, which must agree with GetDatumNames.
TEST(AzulonModule, HasItsIdentifierAndTheDatumNames) {
  HINSTANCE h = LoadLibrary("Azulon.dll");
  ASSERT_GE(reinterpret_cast<UINT_PTR>(h), 32u);
  char id[16];
  // LoadString returns the number of characters copied without the terminating null, hence 8 for
  // "AZGEOLIB".
  EXPECT_EQ(LoadString(h, 1, id, sizeof id), 8);
  EXPECT_STREQ(id, "AZGEOLIB");

  HRSRC info = FindResource(h, MAKEINTRESOURCE(1), RT_RCDATA);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(SizeofResource(h, info), 32u);
  HGLOBAL data = LoadResource(h, info);
  ASSERT_NE(data, nullptr);
  const void* names = LockResource(data);
  ASSERT_NE(names, nullptr);
  char expected[32];
  ASSERT_EQ(GetDatumNames(expected, 4, 0), 4);
  // memcmp does not stop at a null byte, so whatever follows the end of a name within the 32 bytes
  // must match too.
  EXPECT_EQ(std::memcmp(names, expected, sizeof expected), 0);
  UnlockResource(data);
  FreeResource(data);
  FreeLibrary(h);
}

}  // namespace
