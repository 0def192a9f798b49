#pragma once

#include <string>

namespace vorel::page {

// Scripts the shell runs in its pages before their own; sources live beside this header.
const std::string& desktop_shell_script();
const std::string& link_clicks_script();
const std::string& paint_probe_script();

}  // namespace vorel::page
