/*
 * Records the open sessions and groups them by store for consoles and by table for diners, all
 * under one mutex. A session is tracked first, may then be attached to a group, and is forgotten
 * at the end. Entries hold weak pointers, so being listed keeps no session alive; lookups return
 * shared pointers that remain valid after the lock is released.
 */
#include "gateway/registry.hpp"

namespace vorel::gateway {

void Registry::track(const std::shared_ptr<Session>& session) {
  const std::lock_guard lock(mutex_);
  sessions_.emplace(session.get(), Entry{session, {}, {}});
}

void Registry::attach(const Session* session, const std::string& merchant_id) {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(session);
  // An untracked session is ignored, and the first store wins: a second call changes neither group
  // nor count.
  if (it == sessions_.end() || !it->second.merchant_id.empty()) return;
  it->second.merchant_id = merchant_id;
  by_merchant_[merchant_id].emplace(session, it->second.session);
  ++authenticated_;
}

void Registry::attach_diner(const Session* session, const std::string& table_id) {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(session);
  // Refused for a session that already has a store or a table.
  if (it == sessions_.end() || !it->second.merchant_id.empty() || !it->second.table_id.empty()) return;
  it->second.table_id = table_id;
  by_table_[table_id].emplace(session, it->second.session);
}

// A repeated call does nothing. Entries are keyed by address, so one left behind would block
// track() for a later session at the same address, since emplace does not overwrite.
void Registry::forget(const Session* session) {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(session);
  if (it == sessions_.end()) return;
  if (const auto& table = it->second.table_id; !table.empty()) {
    const auto group = by_table_.find(table);
    group->second.erase(session);
    // Empty groups are removed, so the map does not grow with each table ever used.
    if (group->second.empty()) by_table_.erase(group);
  }
  if (const auto& merchant = it->second.merchant_id; !merchant.empty()) {
    const auto group = by_merchant_.find(merchant);
    group->second.erase(session);
    if (group->second.empty()) by_merchant_.erase(group);
    // Matches the increment in attach(); diners were never counted.
    --authenticated_;
  }
  sessions_.erase(it);
}

// The caller must hold the mutex. Sessions already being destroyed fail lock() and are left out.
void Registry::collect(const Members& members, std::vector<std::shared_ptr<Session>>& out) {
  out.reserve(members.size());
  for (const auto& [key, weak] : members) {
    if (auto session = weak.lock()) out.push_back(std::move(session));
  }
}

std::vector<std::shared_ptr<Session>> Registry::of(const std::string& merchant_id) const {
  std::vector<std::shared_ptr<Session>> out;
  const std::lock_guard lock(mutex_);
  if (const auto it = by_merchant_.find(merchant_id); it != by_merchant_.end()) collect(it->second, out);
  return out;
}

std::vector<std::shared_ptr<Session>> Registry::diners_of(const std::string& table_id) const {
  std::vector<std::shared_ptr<Session>> out;
  const std::lock_guard lock(mutex_);
  if (const auto it = by_table_.find(table_id); it != by_table_.end()) collect(it->second, out);
  return out;
}

// Includes sessions not yet admitted, so closing all of them reaches those too.
std::vector<std::shared_ptr<Session>> Registry::all() const {
  std::vector<std::shared_ptr<Session>> out;
  const std::lock_guard lock(mutex_);
  out.reserve(sessions_.size());
  for (const auto& [key, entry] : sessions_) {
    if (auto session = entry.session.lock()) out.push_back(std::move(session));
  }
  return out;
}

// Counts entries until forget() removes them, even if the session itself has expired.
std::size_t Registry::size() const {
  const std::lock_guard lock(mutex_);
  return sessions_.size();
}

std::size_t Registry::authenticated() const {
  const std::lock_guard lock(mutex_);
  return authenticated_;
}

}  // namespace vorel::gateway
