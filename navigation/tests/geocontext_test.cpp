/*
 * Checks that the object from GetGeoContext is a view of the global record CurrentContext, not a
 * copy: a value written on one side must show on the other. The record outlives each test, so the
 * fixture zeroes it before and after. A zeroed record is an invalid context, the state from which
 * the tests then switch on validity and flags.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "geocontext.h"

namespace {

class GeoContextTest : public testing::Test {
 protected:
  void SetUp() override { std::memset(CurrentContext, 0, sizeof *CurrentContext); }
  void TearDown() override { std::memset(CurrentContext, 0, sizeof *CurrentContext); }
};

TEST_F(GeoContextTest, WrapsTheLibrarysContext) {
  TGeoContext* context = GetGeoContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(&context->Data(), CurrentContext);

  // MAKELONG puts the width in the low word and the height in the high word.
  context->SetMapSize(MAKELONG(696, 470));
  EXPECT_EQ(CurrentContext->map_width_px, 696);
  EXPECT_EQ(CurrentContext->map_height_px, 470);

  const unsigned char position[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::memcpy(CurrentContext->position, position, 9);
  // The tenth byte is a guard: GetPosition must write exactly nine.
  unsigned char got[10] = {};
  context->GetPosition(got);
  EXPECT_EQ(std::memcmp(got, position, 9), 0);
  EXPECT_EQ(got[9], 0);

  CurrentContext->frame = 12345;
  CurrentContext->datum = 2;
  EXPECT_EQ(context->GetDatum(), 2);
  // The record is still invalid here, so the frame is reported as -1 although 12345 is stored; the
  // datum is given regardless.
  EXPECT_EQ(context->FrameNumber(), -1);
  // Any nonzero argument is stored as 1, here 5.
  context->SetNavigationEnabled(5);
  EXPECT_EQ(CurrentContext->valid, 1);
  EXPECT_TRUE(context->IsValid());
  EXPECT_EQ(context->FrameNumber(), 12345);
  context->SetNavigationEnabled(FALSE);
  EXPECT_FALSE(context->IsValid());
}

// The extents are given only by a valid context whose matching flag is set.
TEST_F(GeoContextTest, ExtentsNeedAValidContextAndTheirFlag) {
  TGeoContextRecord& c = *CurrentContext;
  const double p1[2] = {45.4, -68.5}, p2[2] = {45.6, -68.3}, p3[2] = {1, 2}, p4[2] = {3, 4};
  std::memcpy(c.p1_deg, p1, sizeof p1);
  std::memcpy(c.p2_deg, p2, sizeof p2);
  std::memcpy(c.p3_m, p3, sizeof p3);
  std::memcpy(c.p4_m, p4, sizeof p4);
  struct Case {
    int16_t valid;
    uint8_t in_order, one_zone;
    BOOL first, second;
  } const cases[] = {
      {1, 1, 1, TRUE, TRUE}, {1, 1, 0, TRUE, FALSE}, {1, 0, 1, FALSE, TRUE},
      {0, 1, 1, FALSE, FALSE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.valid << " " << int(k.in_order) << " " << int(k.one_zone));
    c.valid = k.valid;
    c.extent_in_order = k.in_order;
    c.in_one_zone = k.one_zone;
    // The sevens show whether a refused call left the caller's array alone.
    double first[4] = {7, 7, 7, 7}, second[4] = {7, 7, 7, 7};
    EXPECT_EQ(GetGeoContext()->GetExtent(first), k.first);
    EXPECT_EQ(GetGeoContext()->GetSecondExtent(second), k.second);
    const double expect_first[4] = {45.4, -68.5, 45.6, -68.3}, expect_second[4] = {1, 2, 3, 4};
    const double untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(std::memcmp(first, k.first ? expect_first : untouched, sizeof first), 0);
    EXPECT_EQ(std::memcmp(second, k.second ? expect_second : untouched, sizeof second), 0);
  }
}

}  // namespace
