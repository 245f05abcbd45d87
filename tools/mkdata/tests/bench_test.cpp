// The bench plays the sample disc on the sample machines' ports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "bench/bench.h"
#include "bench/disc.h"
#include "sample_fixture.h"
#include "winplat/machine.h"

using namespace mkdata_test;

TEST_F(SampleMachine, BenchLoadsTheSampleDisc) {
  auto disc = bench::Disc::load(path("bench/discs/Vok00SMP").string());
  ASSERT_TRUE(disc) << disc.status().to_string();
  EXPECT_EQ(disc->identifier(), "Vok00SMP");
  EXPECT_EQ(disc->last_frame(), 54000u);
  EXPECT_FALSE(disc->time_code());
  bench::Picture f6 = disc->picture(6);
  ASSERT_EQ(f6.width, 696);
  ASSERT_EQ(f6.height, 470);
  const uint8_t* box = f6.pixel(46, 26);  // the frame number's white box
  // A byte is at most 255, so only pure white reaches this sum.
  EXPECT_EQ(box[0] + box[1] + box[2], 3 * 255);
  bench::Picture calibration = disc->picture(1000);
  const uint8_t* grey = calibration.pixel(100, 100);
  EXPECT_EQ(grey[0], 128);
  EXPECT_EQ(grey[2], 128);
}

TEST_F(SampleMachine, EachMachinesPortGetsItsPlayer) {
  char cwd[4096];
  // The machine file and its disc path are relative, so the test has to run from the sample's
  // folder. The old folder is kept because the change holds for the whole process.
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(path("").c_str()), 0);  // as the run script starts the program
  for (auto [file, model] : {std::pair{"vok-machine.ini", "LDP-1450"}, {"vok-machine-dummy.ini", "Dummy"}}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(win::load_machine(file));
    std::string port = win::machine().ports.at("COM1");
    ASSERT_EQ(port.rfind("bench:", 0), 0u);
    // Cuts the 6 characters of "bench:" and leaves the model and the disc folder, as in
    // "Dummy,bench/discs/Vok00SMP".
    auto player = bench::Bench::build(port.substr(6));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->model(), model);
  }
  EXPECT_EQ(::chdir(cwd), 0);
  // The loaded machine is global and would otherwise outlast the test.
  win::reset_machine();
}
