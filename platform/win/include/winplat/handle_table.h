// HandleTable: the owner of every emulated object of one kind (global block, module, window, GDI
// object...). Objects are looked up by their 16-bit handle value on every use; a stale value finds
// nothing. Values are deterministic for a given sequence of calls: fresh values are handed out in
// order, and a freed value is reused only after every other value of the range has been used (a FIFO
// free list), so a stale handle fails instead of aliasing a new object. A full table refuses.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "winplat/status.h"

namespace win {

template <class T>
class HandleTable {
 public:
  // Values handed out lie in [first, last], with a step (GDI uses a step to keep values apart).
  explicit HandleTable(uint16_t first = 1, uint16_t last = 0xFFFF, uint16_t step = 1)
      : m_first(first), m_last(last), m_step(step), m_next(first) {
    WIN_INVARIANT(first != 0 && first <= last && step != 0);
  }
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Takes ownership; returns the new value, or 0 when the table is full (the object is destroyed).
  uint16_t add(std::unique_ptr<T> object) {
    uint16_t value = 0;
    if (m_next != 0 && m_next <= m_last) {
      value = m_next;
      uint32_t after = uint32_t(m_next) + m_step;
      m_next = after > m_last ? 0 : uint16_t(after);
    } else if (!m_free.empty()) {
      value = m_free.front();
      m_free.pop_front();
    } else {
      return 0;
    }
    size_t index = slot(value);
    if (index >= m_slots.size()) m_slots.resize(index + 1);
    m_slots[index] = std::move(object);
    ++m_count;
    return value;
  }

  // The object of a value, or nullptr for 0, a value outside the range or a freed value.
  T* get(uint16_t value) const {
    if (!in_range(value)) return nullptr;
    size_t index = slot(value);
    return index < m_slots.size() ? m_slots[index].get() : nullptr;
  }

  // Destroys the object; false when the value holds none.
  bool remove(uint16_t value) {
    std::unique_ptr<T> gone = take(value);
    return gone != nullptr;
  }

  // Gives the object back to the caller and frees its value; nullptr when the value holds none.
  std::unique_ptr<T> take(uint16_t value) {
    if (!get(value)) return nullptr;
    std::unique_ptr<T> object = std::move(m_slots[slot(value)]);
    m_free.push_back(value);
    --m_count;
    return object;
  }

  size_t size() const { return m_count; }

  // Calls f(value, object&) for every live object in value order.
  template <class F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < m_slots.size(); ++i)
      if (m_slots[i]) f(uint16_t(m_first + i * m_step), *m_slots[i]);
  }

  // Destroys every object and starts the values again from the first (test isolation).
  void clear() {
    m_slots.clear();
    m_free.clear();
    m_count = 0;
    m_next = m_first;
  }

 private:
  bool in_range(uint16_t v) const {
    return v >= m_first && v <= m_last && (v - m_first) % m_step == 0;
  }
  size_t slot(uint16_t v) const { return (v - m_first) / m_step; }

  uint16_t m_first, m_last, m_step;
  uint16_t m_next;  // 0 once the fresh values are used up
  std::vector<std::unique_ptr<T>> m_slots;
  std::deque<uint16_t> m_free;
  size_t m_count = 0;
};

}  // namespace win
