// Engine tasks: the unit of user identity, currency and locking. A task area of the caller holds
// a magic word and the task's number; every call looks the task up again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"

struct VS_TASK;

namespace vista {

struct Task {
  uint32_t id = 0;
  std::string name, user, registered;
  uint16_t options = 0;
  std::string dict_dir, data_dir, log_dir, lock_dir;
  char mode = 0;
  std::vector<std::unique_ptr<Opener>> dbs;
  std::map<std::pair<std::string, int>, std::string> mapped;  // (upper db name, file) -> path
  bool in_txn = false;
  std::string txn_id;
  std::unique_ptr<win::EnvFile> user_lock;  // holds the registered identifier across processes

  Opener* db(int16_t n) { return n >= 0 && size_t(n) < dbs.size() ? dbs[size_t(n)].get() : nullptr; }
};

// The open task of an area, or nullptr.
Task* find_task(const VS_TASK* area);
Task* create_task(VS_TASK* area);
void destroy_task(VS_TASK* area);
// Every open task of the process.
std::vector<Task*> all_tasks();

// Where registered user identifiers are kept across processes.
std::string registry_dir();

}  // namespace vista
