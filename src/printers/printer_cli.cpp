// vorel-printer-cli COMMAND [JSON-ARGUMENTS]: runs one printer command as the shell's bridge would and
// prints the reply, for trying printers on a counter PC without the console.
//   vorel-printer-cli get_printer_details_command
//   vorel-printer-cli print_to_network '{"ip":"192.168.1.50","port":"9100","content":"Hello\n"}'
#include <iostream>

#include "printer_commands.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: vorel-printer-cli COMMAND [JSON-ARGUMENTS]\n";
    return 2;
  }
  const auto arguments = vorel::bridge::Json::parse(argc == 3 ? argv[2] : "{}", nullptr, false);
  if (arguments.is_discarded()) {
    std::cerr << "vorel-printer-cli: the arguments are not JSON\n";
    return 2;
  }
  vorel::bridge::CommandRegistry registry;
  vorel::printers::register_printer_commands(registry);
  const auto reply = registry.dispatch(argv[1], arguments);
  std::cout << (reply.ok ? "ok: " : "failed: ") << reply.value.dump() << "\n";
  return reply.ok ? 0 : 1;
}
