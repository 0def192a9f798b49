#pragma once
// The one client of Square's public HTTP API used by the Square functions: OAuth code flow, Catalog,
// Devices, Locations and Terminal checkouts. Answers are checked here; callers get plain values or a
// SquareError whose message can be shown to staff (it never carries a token or a secret).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "functions/outbound.hpp"

namespace vorel::functions::square {

// Settings (backend settings, secrets marked):
//   VOREL_SQUARE_BASE_URL       Square's API address (https://connect.squareup.com, or the local stand-in)
//   VOREL_SQUARE_APP_ID         the application id
//   VOREL_SQUARE_APP_SECRET     the application secret (secret)
//   VOREL_SQUARE_TOKEN_KEY      32 bytes, base64: seals the sellers' tokens at rest (secret)
//   VOREL_SQUARE_WEBHOOK_SIGNATURE_KEY  the webhook subscription's signature key (secret)
//   VOREL_SQUARE_WEBHOOK_URL    the notification address Square signs (default: this server's)
//   VOREL_SQUARE_APP_ORIGINS    console origins the authorisation may return to, comma-separated
struct Settings {
  std::string base_url, app_id, app_secret, token_key, webhook_key, webhook_url, callback_url;
  std::vector<std::string> app_origins;
  bool configured() const { return !base_url.empty() && !app_id.empty() && !app_secret.empty() && !token_key.empty(); }
};

using Lookup = std::function<std::string(const std::string&)>;
Settings settings_from(const Lookup& setting, const std::string& public_url);

struct SquareError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Square answered 4xx: it refused the request itself, unlike a time-out or its own failure.
struct SquareRefusal : SquareError {
  using SquareError::SquareError;
};

using Sender = std::function<OutboundAnswer(const OutboundRequest&)>;

struct Tokens {
  std::string access, refresh, expires_at, seller;
};

struct Device {
  std::string id, name;
};

std::string authorize_url(const Settings& s, const std::string& state);
Tokens exchange_code(const Settings& s, const Sender& send, const std::string& code);
Tokens refresh(const Settings& s, const Sender& send, const std::string& refresh_token);

// Every CATEGORY, MODIFIER_LIST and ITEM, following the cursors to the last page.
std::vector<nlohmann::json> list_catalog(const Settings& s, const Sender& send, const std::string& access);
// The seller's Terminals paired through a device code, each with the id checkouts address it by.
std::vector<Device> list_devices(const Settings& s, const Sender& send, const std::string& access);

// A code the seller types into a Terminal to pair it with this application; `device_id` once PAIRED.
struct DeviceCode {
  std::string id, code, status, device_id, pair_by;
};
DeviceCode create_device_code(const Settings& s, const Sender& send, const std::string& access,
                              const std::string& idempotency_key, const std::string& name, const std::string& location);
DeviceCode get_device_code(const Settings& s, const Sender& send, const std::string& access, const std::string& id);

// Ends every authorisation the seller gave this application.
void revoke(const Settings& s, const Sender& send, const std::string& seller);
// The seller's first active location; "" when there is none.
std::string active_location(const Settings& s, const Sender& send, const std::string& access);

struct Checkout {
  std::string id, status;
};
Checkout create_terminal_checkout(const Settings& s, const Sender& send, const std::string& access,
                                  const std::string& idempotency_key, long long amount_cents,
                                  const std::string& currency, const std::string& device_id,
                                  const std::string& reference_id);
// Asks Square to cancel a checkout still waiting on the device; answers its status afterwards.
Checkout cancel_terminal_checkout(const Settings& s, const Sender& send, const std::string& access, const std::string& checkout_id);

}  // namespace vorel::functions::square
