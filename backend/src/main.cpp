// vorel-backend [serve|migrate] [--config FILE]
#include <csignal>
#include <iostream>
#include <malloc.h>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <sodium.h>

#include "api/context.hpp"
#include "api/maintenance.hpp"
#include "api/router.hpp"
#include "auth/mailer.hpp"
#include "config/config.hpp"
#include "gateway/gateway.hpp"
#include "http/server.hpp"
#include "migrate/migrate.hpp"

#ifndef VOREL_SQL_DIR
// Fallback for builds that do not define the directory. It is relative, so it resolves against the
// directory the process is started in.
#define VOREL_SQL_DIR "backend/sql"
#endif

namespace {

namespace asio = boost::asio;
using namespace vorel;

struct Args {
  std::string command = "serve";
  std::optional<std::string> config_file;
};

// The last command given wins, so "serve migrate" runs migrate. A trailing --config with no value
// fails the first test and ends in the usage error.
Args parse_args(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      a.config_file = argv[++i];
    } else if (arg == "serve" || arg == "migrate") {
      a.command = arg;
    } else {
      throw config::ConfigError("usage: vorel-backend [serve|migrate] [--config FILE]");
    }
  }
  return a;
}

int run_migrate(const config::Config& c) {
  if (c.database_admin_url.empty()) throw config::ConfigError("VOREL_DATABASE_ADMIN_URL is not set");
  const char* dir = std::getenv("VOREL_SQL_DIR");
  const auto applied = migrate::apply_all(c.database_admin_url, dir && *dir ? dir : VOREL_SQL_DIR);
  for (const auto& v : applied.migrations) std::cout << "migrate: applied " << v << "\n";
  for (const auto& f : applied.definitions) std::cout << "migrate: applied definitions/" << f << "\n";
  std::cout << "migrate: " << applied.migrations.size() << " new, " << applied.definitions.size()
            << " definitions files applied, schema up to date" << std::endl;
  return 0;
}

// Arms the timer for one round, and its handler arms the next. The purge is posted to the workers
// so that its database work does not hold up the io_context thread. The next ten minutes count
// from when the purge is queued, not from when it ends. The arguments are captured by reference
// and must outlive the timer's handlers.
void schedule_maintenance(asio::steady_timer& timer, asio::thread_pool& workers, api::Context& ctx) {
  timer.expires_after(std::chrono::minutes(10));
  timer.async_wait([&](boost::system::error_code ec) {
    if (ec) return;
    asio::post(workers, [&ctx] { api::purge_expired(ctx); });
    schedule_maintenance(timer, workers, ctx);
  });
}

// Every instance polls the outbox; SKIP LOCKED hands each message to one of them.
void schedule_mail(asio::steady_timer& timer, asio::thread_pool& workers, api::Context& ctx) {
  timer.expires_after(std::chrono::seconds(1));
  timer.async_wait([&](boost::system::error_code ec) {
    if (ec) return;
    // The next poll is armed only after this job ends, so an instance has at most one delivery job
    // at a time. The inner loop repeats until a call reports nothing delivered. An exception is
    // logged and ends this round only.
    asio::post(workers, [&] {
      try {
        auto lease = ctx.pool.acquire();
        while (auth::deliver_mail(*lease, ctx.config.instance) > 0) {
        }
      } catch (const std::exception& e) {
        std::cerr << "[mail] " << e.what() << std::endl;
      }
      // Timers are not thread-safe, so re-arming goes back to the timer's own executor instead of
      // happening on the worker.
      asio::post(timer.get_executor(), [&] { schedule_mail(timer, workers, ctx); });
    });
  });
}

// With glibc's allocator (a build without jemalloc), each worker thread allocates from its own arena,
// which glibc trims back to the system after every large answer; the next answer then faults in fresh
// zeroed pages. Keep a few megabytes per arena. jemalloc keeps freed pages for a while by itself.
void keep_arenas_warm() {
  // Requests below 4 MiB (4 << 20 = 4194304 bytes) come from an arena rather than a mapping of
  // their own. Setting these options also turns off glibc's own adjustment of the thresholds.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

int run_serve(const config::Config& c) {
  config::require_for_serve(c);
  keep_arenas_warm();
  api::Context ctx(c);
  api::Router router(ctx);
  asio::io_context io(1);
  asio::thread_pool workers(static_cast<std::size_t>(c.workers));

  gateway::GatewayConfig gw_config;
  gw_config.database_url = c.database_url;
  gw_config.jwt_secret = c.jwt_secret;
  gateway::Gateway gateway(io, gw_config);

  http::ServerOptions options;
  options.body_limit = c.max_body_bytes;
  options.max_connections = c.max_connections;
  options.max_connections_per_address = c.max_connections_per_address;
  options.head_timeout = std::chrono::milliseconds(c.head_timeout_ms);
  http::Server server(
      io, workers, asio::ip::tcp::endpoint(asio::ip::make_address(c.listen_host), c.listen_port), options,
      [&router](http::Request& req, const std::string& client) { return router.handle(req, client); },
      [&gateway](boost::beast::tcp_stream stream, http::Request req) { gateway.accept(std::move(stream), std::move(req)); });

  asio::steady_timer maintenance(io);
  asio::steady_timer mail(io);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code, int) {
    server.stop();
    gateway.stop();
    maintenance.cancel();
    mail.cancel();
    io.stop();
    workers.stop();  // ends open keep-alive connections, which live on the workers
  });
  gateway.start();
  server.start();
  schedule_maintenance(maintenance, workers, ctx);
  if (c.mail_mode == "log") schedule_mail(mail, workers, ctx);
  std::cout << "vorel-backend listening on " << server.local_endpoint() << std::endl;
  io.run();
  workers.join();
  std::cout << "vorel-backend stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a connection the peer has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // A repeated initialisation returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    const Args args = parse_args(argc, argv);
    const auto c = config::load(args.config_file);
    return args.command == "migrate" ? run_migrate(c) : run_serve(c);
  } catch (const config::ConfigError& e) {
    std::cerr << "vorel-backend: " << e.what() << std::endl;
    // Exit status 2 marks a usage or configuration error; other failures end with 1.
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vorel-backend: " << e.what() << std::endl;
    return 1;
  }
}
