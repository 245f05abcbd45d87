// A small database of the engine's own for its tests, made fresh in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "vista/schema.h"
#include "vista/vista.h"
#include "winplat/env.h"

namespace vt {

// Record types and sets of the test schema.
enum : uint16_t { PERSON = 10000, POINT = 10001, LINK = 10002, NOTE = 10003 };
enum : uint16_t { PEOPLE = 20000, PLACES = 20001, INFO = 20002 };
// PERSON: name char[10] (key 0), age i16 (field 1), city char[8] (optional key 2).
// POINT: code u32 (1000), pos group (1001, optional key) of lat f64 (1002) and lon f64 (1003),
// layer i32 (1004), compound key 1005 = {layer, lat, lon}.
enum : uint16_t { K_NAME = 0, F_AGE = 1, K_CITY = 2, F_CODE = 1000, F_POS = 1001, K_SPOT = 1005 };

#pragma pack(push, 1)
struct Person {
  char name[10];
  int16_t age;
  char city[8];
};
struct Point {
  uint32_t code;
  double lat, lon;
  int32_t layer;
};
struct Note {
  char text[20];
};
struct Link {
  uint32_t target;
};
struct Spot {
  int32_t layer;
  double lat, lon;
};
#pragma pack(pop)

inline vista::Schema test_schema() {
  using namespace vista;
  Schema s;
  s.name = "tst";
  s.files = {{"tst01.dat", FileKind::Data}, {"tst02.dat", FileKind::Data},
             {"tst01.clf", FileKind::Key}, {"tst02.clf", FileKind::Key}};
  s.records = {
      {"PERSON", 0,
       {{"name", FieldType::Char, 10, KeyKind::Key, 2, 0, {}},
        {"age", FieldType::I16, 1, KeyKind::None, 0, 0, {}},
        {"city", FieldType::Char, 8, KeyKind::Optional, 2, 0, {}}}},
      {"POINT", 1,
       {{"code", FieldType::U32, 1, KeyKind::None, 0, 0, {}},
        {"pos", FieldType::F64, 1, KeyKind::Optional, 3, 2, {}},
        {"lat", FieldType::F64, 1, KeyKind::None, 0, 0, {}},
        {"lon", FieldType::F64, 1, KeyKind::None, 0, 0, {}},
        {"layer", FieldType::I32, 1, KeyKind::None, 0, 0, {}},
        {"spot", FieldType::Byte, 1, KeyKind::Key, 3, 0, {4, 2, 3}}}},
      {"LINK", 0, {{"target", FieldType::U32, 1, KeyKind::None, 0, 0, {}}}},
      {"NOTE", 0, {{"text", FieldType::Char, 20, KeyKind::None, 0, 0, {}}}},
  };
  s.sets = {{"PEOPLE", -1, {0}, SetOrder::Append, 0},
            {"PLACES", 0, {1}, SetOrder::Append, 0},
            {"INFO", 0, {2, 3}, SetOrder::Typed, LINK + 1}};
  return s;
}

inline Person person(const char* name, int16_t age = 30, const char* city = "") {
  Person p{};
  std::memcpy(p.name, name, std::min(sizeof p.name, std::strlen(name)));
  p.age = age;
  std::memcpy(p.city, city, std::min(sizeof p.city, std::strlen(city)));
  return p;
}

inline Note note(const char* text) {
  Note n{};
  std::memcpy(n.text, text, std::min(sizeof n.text, std::strlen(text)));
  return n;
}

// A fresh database directory, removed at the end.
class TempDb : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vista-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("VOK_VISTA_USERS", (dir + "/users").c_str(), 1);
    ASSERT_TRUE(vista::create_database(dir, test_schema()));
  }
  void TearDown() override {
    close_all();
    win::set_env(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Opens a task and the database in it; the task area is `t`.
  int16_t open(VS_TASK& t, const char* mode = "x") {
    std::memset(&t, 0, sizeof t);
    if (int16_t s = VsTaskOpen(&t); s) return s;
    tasks.push_back(&t);
    if (int16_t s = VsDictDir(dir.c_str(), &t); s) return s;
    return VsOpen("tst", mode, &t);
  }
  void close_all() {
    for (VS_TASK* t : tasks) (void)VsTaskClose(t);
    tasks.clear();
  }
  // Closes one task's database and task (checkpointing), leaving the files.
  void close(VS_TASK& t) {
    EXPECT_EQ(VsTaskClose(&t), 0);
    std::erase(tasks, &t);
  }

  uint32_t create_person(VS_TASK& t, const char* name, int16_t age = 30, const char* city = "") {
    Person p = person(name, age, city);
    EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 0), 0);
    uint32_t a = 0;
    EXPECT_EQ(VsCurAddr(&a, &t, 0), 0);
    return a;
  }
  uint32_t create_point(VS_TASK& t, int32_t layer, double lat, double lon, uint32_t code = 0) {
    Point p{code, lat, lon, layer};
    EXPECT_EQ(VsRecCreate(POINT, &p, sizeof p, &t, 0), 0);
    uint32_t a = 0;
    EXPECT_EQ(VsCurAddr(&a, &t, 0), 0);
    return a;
  }
  std::string cur_name(VS_TASK& t) {
    Person p{};
    if (VsRecRead(&p, sizeof p, &t, 0) != 0) return "?";
    return std::string(p.name, strnlen(p.name, sizeof p.name));
  }
  uint32_t cur(VS_TASK& t) {
    uint32_t a = 0;
    return VsCurAddr(&a, &t, 0) == 0 ? a : 0;
  }

  std::string dir;
  VS_TASK tk[4] = {};  // task areas of the test
  std::vector<VS_TASK*> tasks;
};

}  // namespace vt
