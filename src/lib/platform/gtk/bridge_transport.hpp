#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "app/trace.hpp"
#include "bridge/command_registry.hpp"
#include "runtime/task_runner.hpp"

namespace vorel::platform::gtk {

// Carries bridge calls between page script and the command table: the page posts
// {"command", "args"} as JSON text to the "vorelShell" handler and gets {"ok", "value"} back.
class BridgeTransport {
 public:
  BridgeTransport(const bridge::CommandRegistry& commands, runtime::TaskRunner& tasks, app::Trace& trace)
      : commands_(commands), tasks_(tasks), trace_(trace) {}

  // Answers the calls of pages in `content`, which belongs to the window `label`.
  void attach(WebKitUserContentManager* content, const std::string& label);

 private:
  struct Caller {
    BridgeTransport* transport;
    std::string label;
  };
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data);
  void handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);

  const bridge::CommandRegistry& commands_;
  runtime::TaskRunner& tasks_;
  app::Trace& trace_;
};

}  // namespace vorel::platform::gtk
