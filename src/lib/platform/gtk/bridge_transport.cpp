/*
 * Receives a page's call, runs the command it names and sends the result back to the waiting
 * script. A message enters through on_message, and handle parses it, then runs the command at once
 * or spawns a worker, as the registry says. Either way the answer leaves through a PendingReply on
 * the UI thread. Signal connections and spawned tasks keep a plain pointer to the transport, so it
 * must outlive both.
 */
#include "platform/gtk/bridge_transport.hpp"

#include <exception>
#include <memory>

#include "platform/gtk/ui_thread.hpp"

namespace vorel::platform::gtk {

namespace {

using bridge::Json;
using bridge::Reply;

// Handlers from other subsystems may throw anything; the page still gets exactly one reply.
Reply run_command(const bridge::CommandRegistry& commands, const std::string& name, const Json& args,
                  const std::string& caller) {
  try {
    return commands.dispatch(name, args, caller);
  } catch (const std::exception& error) {
    return Reply::failure(error.what());
  }
}

// Owns the page's reply handle until the answer is sent; used on the UI thread only.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Takes references of its own, because the answer may be sent long after the signal handler has
  // returned.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  // A copy would release the same references twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const Reply& answer) const {
    // The answer travels as JSON text, for example {"ok":true,"value":null}, so the page has to
    // parse it.
    const auto text = Json{{"ok", answer.ok}, {"value", answer.value}}.dump();
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

}  // namespace

void BridgeTransport::attach(WebKitUserContentManager* content, const std::string& label) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "vorelShell", nullptr);
  // The Caller belongs to the signal connection, which deletes it when the handler is disconnected
  // or the content manager goes away.
  g_signal_connect_data(
      content, "script-message-with-reply-received::vorelShell", G_CALLBACK(on_message),
      new Caller{this, label}, [](gpointer data, GClosure*) { delete static_cast<Caller*>(data); },
      GConnectFlags{});
}

gboolean BridgeTransport::on_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  const auto& caller = *static_cast<Caller*>(data);
  caller.transport->handle(caller.label, message, reply);
  // TRUE tells WebKit that the reply is taken care of, even when it is sent later.
  return TRUE;
}

void BridgeTransport::handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  gchar* text = jsc_value_to_string(message);
  // Bad text parses to a discarded value, which is not an object and so gets the malformed-call
  // reply.
  const auto call = Json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    pending->send(Reply::failure("malformed bridge call: expected {\"command\": string, \"args\": object}"));
    return;
  }
  const auto name = call["command"].get<std::string>();
  // A call without args counts as one with an empty object, so the command itself reports what it
  // lacks.
  const auto args = call.value("args", Json::object());
  trace_.mark("command " + name);
  if (commands_.runs_on(name) == bridge::RunOn::task_runtime) {
    // The worker hands its only reference on, so WebKit objects are released on the UI thread.
    tasks_.spawn([this, name, args, label, pending = std::move(pending)]() mutable {
      auto answer = run_command(commands_, name, args, label);
      run_on_ui_thread([pending = std::move(pending), answer = std::move(answer)] { pending->send(answer); });
    });
    return;
  }
  pending->send(run_command(commands_, name, args, label));
}

}  // namespace vorel::platform::gtk
