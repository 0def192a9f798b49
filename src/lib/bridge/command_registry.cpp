/*
 * Keeps the named commands a page can call and runs them with checked arguments. dispatch finds
 * the handler and wraps the JSON in Args; the handler pulls out its values, and a bad one throws
 * ArgumentError, which dispatch turns into a failure reply. Commands have to be added before they
 * can be dispatched, and runs_on tells the transport which thread to use.
 */
#include "command_registry.hpp"

namespace vorel::bridge {

Args::Args(std::string command, Json object, std::string caller)
    : command_(std::move(command)), object_(std::move(object)), caller_(std::move(caller)) {}

// Treats an explicit null like an absent member, and arguments that are not an object as having no
// members. The pointer refers into object_ and lives no longer than this Args.
const Json* Args::member(std::string_view name) const {
  if (!object_.is_object()) {
    return nullptr;
  }
  const auto it = object_.find(name);
  return it == object_.end() || it->is_null() ? nullptr : &*it;
}

void Args::fail(std::string_view name, std::string_view problem) const {
  throw ArgumentError("invalid args `" + std::string(name) + "` for command `" + command_ +
                      "`: " + std::string(problem));
}

std::string Args::required_string(std::string_view name) const {
  const Json* value = member(name);
  if (value == nullptr) {
    // For key `id` of command `open` the full text reads: invalid args `id` for command `open`:
    // command open missing required key id.
    fail(name, "command " + command_ + " missing required key " + std::string(name));
  }
  if (!value->is_string()) {
    fail(name, std::string("invalid type: ") + value->type_name() + ", expected a string");
  }
  return value->get<std::string>();
}

bool Args::required_bool(std::string_view name) const {
  const Json* value = member(name);
  if (value == nullptr) {
    fail(name, "command " + command_ + " missing required key " + std::string(name));
  }
  if (!value->is_boolean()) {
    fail(name, std::string("invalid type: ") + value->type_name() + ", expected a boolean");
  }
  return value->get<bool>();
}

// Only absence or null gives nullopt; a value of another type still fails, so a mistyped argument
// is not silently dropped.
std::optional<std::string> Args::optional_string(std::string_view name) const {
  const Json* value = member(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    fail(name, std::string("invalid type: ") + value->type_name() + ", expected a string");
  }
  return value->get<std::string>();
}

void CommandRegistry::add(std::string name, Handler handler, RunOn where) {
  // Checked first because emplace would quietly keep the old handler and discard the new one.
  if (handlers_.contains(name)) {
    throw std::logic_error("command registered twice: " + name);
  }
  handlers_.emplace(std::move(name), Entry{std::move(handler), where});
}

bool CommandRegistry::contains(std::string_view name) const {
  return handlers_.find(name) != handlers_.end();
}

RunOn CommandRegistry::runs_on(std::string_view name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? RunOn::ui_thread : it->second.where;
}

Reply CommandRegistry::dispatch(std::string_view name, const Json& arguments,
                                const std::string& caller) const {
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    return Reply::failure("command " + std::string(name) + " not found");
  }
  try {
    // Args gets its own copy of the name, arguments and caller, so the handler does not depend on
    // the caller's objects.
    return it->second.handler(Args(std::string(name), arguments, caller));
  } catch (const ArgumentError& error) {
    // Only argument errors become replies; any other exception from a handler passes on to the
    // caller of dispatch.
    return Reply::failure(error.what());
  }
}

}  // namespace vorel::bridge
