/*
 * Binds the bridge's printer commands to the printing code. Each handler reads its arguments,
 * creates the platform object it needs for that call alone and turns the outcome into a reply. The
 * listing commands share one helper and differ in filter, conversion and error prefix.
 */
#include "printer_commands.hpp"

#include <iostream>

#include "platform.hpp"
#include "text_encoding.hpp"

namespace vorel::printers {
namespace {

using bridge::Args;
using bridge::Json;
using bridge::Reply;

// The printing functions answer an error or nothing, so an empty optional is the success case.
Reply reply(const std::optional<std::string>& error) {
  return error ? Reply::failure(*error) : Reply::success();
}

// `keep` chooses the printers and `convert` gives the JSON for each. A failed detailed query alone
// does not fail the command: the reply fails when the enumeration of names has failed as well.
template <typename Keep, typename Convert>
Reply listing_reply(std::string_view query_failure_prefix, Keep keep, Convert convert) {
  auto source = make_printer_source();
  const auto listing = list_system_printers(*source, query_failure_prefix, std::cerr);
  if (listing.error) return Reply::failure(*listing.error);
  // Created as an array so that a listing without matches replies [] and not null.
  Json items = Json::array();
  for (const auto& printer : listing.items) {
    if (keep(printer)) items.push_back(convert(printer));
  }
  return Reply::success(std::move(items));
}

Reply get_printer_details(const Args&) {
  return listing_reply(
      "Failed to get printers: ", [](const SystemPrinter&) { return true; },
      [](const SystemPrinter& p) { return to_json(p); });
}

// When the listing falls back to plain names, each port stays "Unknown", which does not match, so
// the reply is then an empty array.
Reply list_usb_printers(const Args&) {
  return listing_reply(
      "Failed to get printers: ", [](const SystemPrinter& p) { return is_usb_port(p.port_name); },
      [](const SystemPrinter& p) { return to_json(p); });
}

Reply list_printers(const Args&) {
  return listing_reply(
      "Failed to get printers via WMI: ", [](const SystemPrinter&) { return true; },
      [](const SystemPrinter& p) { return p.name; });
}

Reply print_to_usb(const Args& args) {
  const auto printer_name = args.required_string("printerName");
  const auto content = args.required_string("content");
  const auto encoding = args.optional_string("encoding");
  const std::string bytes = encode_text(content, encoding);
  // The temporary session lives until the end of this statement, and so through the whole print.
  return reply(print_raw(*make_spooler_session(), printer_name, bytes));
}

Reply print_to_network_command(const Args& args) {
  NetworkJob job{
      .ip = args.required_string("ip"),
      .port = args.required_string("port"),
      .content = args.required_string("content"),
      .encoding = args.optional_string("encoding"),
  };
  return reply(print_to_network(*make_tcp_connection(), job, std::cout));
}

// Reachability without printing: a TCP connection for network printers, the spooler's queue for USB.
Reply check_printer_status(const Args& args) {
  const auto printer_name = args.optional_string("printerName");
  // A given printerName selects the queue check, and ip and port are then not read. Without it ip
  // is required, and port falls back to 9100.
  const PrinterStatus status =
      printer_name ? queue_printer_status(*make_queue_reader(), *printer_name)
                   : network_printer_status(*make_tcp_connection(), args.required_string("ip"),
                                            args.optional_string("port").value_or("9100"));
  // An unreachable printer is still a successful reply; callers must look at `reachable`, not at
  // the reply's outcome.
  Json value{{"reachable", status.reachable}, {"detail", status.detail}};
  // The key is left out when there is no count, as for network printers.
  if (status.queued_jobs) value["queuedJobs"] = *status.queued_jobs;
  return Reply::success(std::move(value));
}

}  // namespace

// Callers dispatch by these strings, so renaming one breaks them even though the code still
// compiles.
void register_printer_commands(bridge::CommandRegistry& registry) {
  registry.add("get_printer_details_command", get_printer_details);
  registry.add("list_printers", list_printers);
  registry.add("list_usb_printers", list_usb_printers);
  registry.add("print_to_usb", print_to_usb);
  registry.add("print_to_network", print_to_network_command);
  // A status check waits on the network or the spooler; the window must not wait with it.
  registry.add("check_printer_status", check_printer_status, bridge::RunOn::task_runtime);
}

}  // namespace vorel::printers
