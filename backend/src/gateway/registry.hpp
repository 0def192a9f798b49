// Every open socket, and the authenticated ones by store. Callers get copies of the member lists so
// that nothing is sent while the lock is held.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorel::gateway {

class Session;

class Registry {
 public:
  void track(const std::shared_ptr<Session>& session);
  // Moves a tracked socket to `merchant_id`'s list (it never changes store afterwards).
  void attach(const Session* session, const std::string& merchant_id);
  // Adds a tracked socket to `table_id`'s diners (it never changes table afterwards).
  void attach_diner(const Session* session, const std::string& table_id);
  void forget(const Session* session);

  [[nodiscard]] std::vector<std::shared_ptr<Session>> of(const std::string& merchant_id) const;
  [[nodiscard]] std::vector<std::shared_ptr<Session>> diners_of(const std::string& table_id) const;
  [[nodiscard]] std::vector<std::shared_ptr<Session>> all() const;
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::size_t authenticated() const;

 private:
  struct Entry {
    std::weak_ptr<Session> session;
    std::string merchant_id;
    std::string table_id;
  };
  using Members = std::unordered_map<const Session*, std::weak_ptr<Session>>;

  static void collect(const Members& members, std::vector<std::shared_ptr<Session>>& out);

  mutable std::mutex mutex_;
  std::unordered_map<const Session*, Entry> sessions_;
  std::unordered_map<std::string, Members> by_merchant_;
  std::unordered_map<std::string, Members> by_table_;
  std::size_t authenticated_ = 0;
};

}  // namespace vorel::gateway
