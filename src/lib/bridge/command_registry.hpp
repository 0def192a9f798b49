#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorel::bridge {

using Json = nlohmann::ordered_json;  // replies keep the documented member order

// One reply per invocation: a JSON value on success, a human-readable message on failure.
struct Reply {
  bool ok = true;
  Json value;  // the success value, or the failure message as a JSON string

  static Reply success(Json value = nullptr) { return {true, std::move(value)}; }
  static Reply failure(std::string message) { return {false, Json(std::move(message))}; }
};

// Thrown by Args when an argument is missing or of the wrong JSON type; the dispatcher turns it
// into the failure reply, so a handler that decodes its arguments first never runs on bad input.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Named arguments of one invocation; members a command does not ask for are ignored.
class Args {
 public:
  // `caller` is the label of the window whose page made the call (empty when it does not matter).
  Args(std::string command, Json object, std::string caller = {});

  const std::string& caller() const { return caller_; }

  std::string required_string(std::string_view name) const;
  bool required_bool(std::string_view name) const;
  std::optional<std::string> optional_string(std::string_view name) const;

 private:
  const Json* member(std::string_view name) const;
  [[noreturn]] void fail(std::string_view name, std::string_view problem) const;

  std::string command_;
  Json object_;
  std::string caller_;
};

using Handler = std::function<Reply(const Args&)>;

// Where the transport runs a command: most commands run one at a time on the UI thread; a few
// (the start-up hand-off) run on the asynchronous task runtime and reply from there.
enum class RunOn { ui_thread, task_runtime };

class CommandRegistry {
 public:
  // A second registration of the same name is a programming error and throws std::logic_error.
  void add(std::string name, Handler handler, RunOn where = RunOn::ui_thread);
  bool contains(std::string_view name) const;
  // Unknown names answer RunOn::ui_thread; dispatch then rejects them.
  RunOn runs_on(std::string_view name) const;
  Reply dispatch(std::string_view name, const Json& arguments, const std::string& caller = {}) const;

 private:
  struct Entry {
    Handler handler;
    RunOn where;
  };
  std::map<std::string, Entry, std::less<>> handlers_;
};

}  // namespace vorel::bridge
