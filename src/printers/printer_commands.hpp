#pragma once

#include "bridge/command_registry.hpp"

namespace vorel::printers {

// Adds get_printer_details_command, list_printers, list_usb_printers, print_to_usb and print_to_network.
void register_printer_commands(vorel::bridge::CommandRegistry& registry);

}  // namespace vorel::printers
