#pragma once
// Settings of the running local stack, from the environment or .local/stack.env.
#include <string>

namespace vorel::test {

struct StackEnv {
  std::string backend_url;
  std::string anon_key;
  std::string database_url;        // vorel_app
  std::string database_admin_url;  // superuser
  std::string jwt_secret;
  std::string demo_email, demo_password, other_email, other_password;
  std::string translator_url;  // the stack's fake translation provider
  std::string square_url;      // the stack's stand-in of Square's API
  std::string square_app_secret, square_webhook_key;
};

// Throws with a message telling how to start the stack when it is not up.
const StackEnv& stack_env();

}  // namespace vorel::test
