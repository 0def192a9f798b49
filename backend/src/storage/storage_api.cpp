#include "storage/storage_api.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "api/db_errors.hpp"
#include "auth/secrets.hpp"
#include "http/query_string.hpp"
#include "storage/paths.hpp"

namespace vorel::storage {
namespace {

namespace fs = std::filesystem;
using http::HttpError;
using nlohmann::json;

// The server's choice, not the uploader's: an object's address stays the same when it is replaced.
constexpr const char* kCacheControl = "max-age=3600";

struct ObjectRef {
  std::string bucket;
  std::string name;  // path inside the bucket
  std::vector<std::string> segments;
};

// Splits at the first slash: "merchant-images/m1/a.png" gives that bucket and the name "m1/a.png".
// Without a slash the name is empty, which split_object_path() refuses.
ObjectRef parse_ref(const std::string& rest) {
  const auto slash = rest.find('/');
  ObjectRef ref{rest.substr(0, slash), slash == std::string::npos ? "" : rest.substr(slash + 1), {}};
  if (ref.bucket != kBucket) throw HttpError(404, "bucket_not_found", "Bucket not found");
  auto segs = split_object_path(ref.name);
  if (!segs) throw HttpError(400, "invalid_path", "Invalid object path");
  ref.segments = std::move(*segs);
  return ref;
}

// Returns a reference into caller, valid only as long as caller is. 401 means not signed in, 403
// signed in but without a merchant.
const std::string& own_merchant(const auth::Caller& caller) {
  if (caller.role != query::Role::authenticated) throw HttpError(401, "no_authorization", "Sign-in required");
  if (!caller.merchant_id) throw HttpError(403, "no_merchant", "The account has no store yet");
  return *caller.merchant_id;
}

fs::path file_of(const api::Context& ctx, const ObjectRef& ref) {
  fs::path p = fs::path(ctx.config.storage_dir) / ref.bucket;
  for (const auto& s : ref.segments) p /= s;
  return p;
}

[[noreturn]] void refuse_write(const fs::path& target, int error) {
  const bool full = error == ENOSPC || error == EDQUOT;
  std::cerr << "[storage] " << (full ? "storage is full" : "write failed") << ": " << target.string() << ": "
            << std::strerror(error) << std::endl;
  if (full) throw HttpError(507, "storage_full", "storage is full");
  throw HttpError(500, "storage_write_failed", "Could not store the object");
}

// 0 once every byte is on the disk, otherwise the error of the failing call.
int write_all(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Written beside the target and renamed over it, so a reader sees the old object or the new one;
// the temporary file goes whatever fails, or a full disk would stay full.
void write_file(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) refuse_write(target, ec.value());
  const fs::path tmp = target.string() + ".tmp-" + auth::random_token(8);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) refuse_write(target, errno);
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) return;
  ::unlink(tmp.c_str());
  refuse_write(target, error);
}

// The store's pictures and bytes once this object is stored, whichever of its folders it goes to.
void check_quota(db::Lease& db, const ObjectRef& ref, const std::string& merchant, std::size_t size) {
  const auto r = db->exec(
      "SELECT count(DISTINCT picture) FILTER (WHERE picture <> regexp_replace($2, '_small$', '')), "
      "       coalesce(sum(size) FILTER (WHERE name <> $2), 0) "
      "FROM (SELECT name, size, regexp_replace(name, '_small$', '') AS picture FROM storage.objects "
      "      WHERE bucket = $1 AND merchant_id = $3::uuid) o",
      {ref.bucket, ref.name, merchant});
  const auto has_picture = db->exec(
      "SELECT 1 FROM storage.objects WHERE bucket = $1 AND merchant_id = $3::uuid "
      "AND regexp_replace(name, '_small$', '') = regexp_replace($2, '_small$', '') LIMIT 1",
      {ref.bucket, ref.name, merchant});
  if (has_picture.rows() == 0 && std::stoll(r.get(0, 0)) >= kMaxPicturesPerStore)
    throw HttpError(403, "quota_exceeded", "Image quota exceeded (max 200 images per merchant)");
  if (std::stoll(r.get(0, 1)) + static_cast<long long>(size) > kMaxBytesPerStore)
    throw HttpError(403, "quota_exceeded", "Image storage quota exceeded (max 200 MiB per merchant)");
}

http::Response upload(api::Context& ctx, const http::Request& req, const std::string& rest, const auth::Caller& caller) {
  const auto& merchant = own_merchant(caller);
  const ObjectRef ref = parse_ref(rest);
  if (ref.segments.size() < 2 || ref.segments.front() != merchant)
    throw HttpError(403, "forbidden_path", "Objects must be stored under the caller's own store folder");
  if (req.body().size() > kMaxObjectBytes)
    throw HttpError(413, "payload_too_large", "The object exceeds the maximum allowed size of 1 MiB");
  const auto type = image_type(http::header(req, "content-type"), req.body());
  if (!type) throw HttpError(415, "invalid_mime_type", "Only JPEG, PNG, WebP and GIF images are accepted");
  const bool upsert = http::header(req, "x-upsert") == "true";

  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  const std::string folder = ref.name.substr(0, ref.name.rfind('/'));
  lease->exec("SELECT pg_advisory_xact_lock(hashtext($1))", {ref.bucket + "/" + merchant});
  const auto existing = lease->exec("SELECT 1 FROM storage.objects WHERE bucket = $1 AND name = $2", {ref.bucket, ref.name});
  if (existing.rows() > 0 && !upsert) throw HttpError(409, "already_exists", "The resource already exists");
  check_quota(lease, ref, merchant, req.body().size());
  lease->exec(
      "INSERT INTO storage.objects (bucket, name, folder, merchant_id, owner_id, content_type, size, cache_control) "
      "VALUES ($1, $2, $3, $4::uuid, $5::uuid, $6, $7::bigint, $8) ON CONFLICT (bucket, name) DO UPDATE SET "
      "content_type = EXCLUDED.content_type, size = EXCLUDED.size, cache_control = EXCLUDED.cache_control, "
      "owner_id = EXCLUDED.owner_id, updated_at = now()",
      {ref.bucket, ref.name, folder, merchant, caller.user_id, *type, std::to_string(req.body().size()), kCacheControl});
  write_file(file_of(ctx, ref), req.body());
  tx.commit();
  const json answer = {{"Key", ref.bucket + "/" + ref.name}, {"path", ref.name}, {"fullPath", ref.bucket + "/" + ref.name}};
  return http::json_response(req, 200, answer.dump());
}

http::Response list(api::Context& ctx, const http::Request& req, const std::string& rest, const auth::Caller& caller) {
  const auto& merchant = own_merchant(caller);
  const ObjectRef ref = parse_ref(rest);
  // Here the whole name is a folder, so the merchant's folder alone, a single segment, is valid
  // too.
  if (ref.segments.front() != merchant) throw HttpError(403, "forbidden_path", "Only the caller's own store folder can be listed");
  long limit = 100;
  if (const auto l = http::query_param(http::target(req), "limit"); !l.empty()) {
    // Six digits at most keep stol() from overflowing; after that 0 is raised to 1 and 5000
    // lowered to 1000.
    if (l.size() > 6 || l.find_first_not_of("0123456789") != std::string::npos)
      throw HttpError(400, "invalid_limit", "limit must be a whole number");
    limit = std::clamp(std::stol(l), 1L, 1000L);
  }
  auto lease = ctx.pool.acquire();
  // Matches the folder exactly, so the contents of subfolders are left out. substr drops the
  // folder and its slash: for folder "m1" and name "m1/x.png" it starts at 4 and gives "x.png".
  // The inner LIMIT applies before the rows are aggregated.
  const auto r = lease->exec(
      "SELECT coalesce(json_agg(json_build_object('name', substr(name, length(folder) + 2), 'id', id, "
      "'created_at', private.api_ts(created_at), 'updated_at', private.api_ts(updated_at), "
      "'metadata', json_build_object('size', size, 'mimetype', content_type, 'cacheControl', cache_control)) "
      "ORDER BY name), '[]')::text FROM (SELECT * FROM storage.objects WHERE bucket = $1 AND folder = $2 "
      "ORDER BY name LIMIT $3::int) o",
      {ref.bucket, ref.name, std::to_string(limit)});
  return http::json_response(req, 200, r.get(0, 0));
}

http::Response read_public(api::Context& ctx, const http::Request& req, const std::string& rest) {
  const ObjectRef ref = parse_ref(rest);
  auto lease = ctx.pool.acquire();
  const auto r = lease->exec("SELECT content_type FROM storage.objects WHERE bucket = $1 AND name = $2",
                             {ref.bucket, ref.name});
  if (r.rows() == 0) throw HttpError(404, "not_found", "Object not found");
  std::ifstream in(file_of(ctx, ref), std::ios::binary);
  if (!in) throw HttpError(404, "not_found", "Object not found");
  http::Response res{http::bhttp::status::ok, req.version()};
  res.body().assign(std::istreambuf_iterator<char>(in), {});
  res.set(http::bhttp::field::content_type, r.get(0, 0));
  res.set(http::bhttp::field::cache_control, kCacheControl);
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  if (req.method() == http::bhttp::verb::head) res.body().clear();
  return res;
}

http::Response dispatch(api::Context& ctx, const http::Request& req, const std::string& path, const auth::Caller& caller) {
  using http::bhttp::verb;
  // A match with nothing after it gives an empty string, which differs from nullopt: a PUT to
  // "/object/" still reaches upload().
  auto after = [&](const std::string& prefix) -> std::optional<std::string> {
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    return path.substr(prefix.size());
  };
  if (auto rest = after("/object/"); rest && (req.method() == verb::put || req.method() == verb::post))
    return upload(ctx, req, *rest, caller);
  if (auto rest = after("/list/"); rest && req.method() == verb::get) return list(ctx, req, *rest, caller);
  if (auto rest = after("/public/"); rest && (req.method() == verb::get || req.method() == verb::head))
    return read_public(ctx, req, *rest);
  throw HttpError(404, "not_found", "no such storage endpoint");
}

}  // namespace

// Needs no caller, so it can be asked before sign-in is settled. Its condition matches the
// read_public() branch of dispatch(); change both together.
bool is_public_read(const http::Request& req, const std::string& path) {
  return path.rfind("/public/", 0) == 0 &&
         (req.method() == http::bhttp::verb::get || req.method() == http::bhttp::verb::head);
}

http::Response handle_storage(api::Context& ctx, const http::Request& req, const std::string& path,
                              const auth::Caller& caller) {
  // Exceptions of types not caught below pass on to the caller of handle_storage().
  try {
    return dispatch(ctx, req, path, caller);
  } catch (const HttpError& e) {
    return http::error_response(req, e.status, e.code, e.what());
  } catch (const db::DbError& e) {
    const auto err = api::to_http_error(e);
    return http::error_response(req, err.status, err.code, err.what());
  } catch (const std::filesystem::filesystem_error& e) {
    return http::error_response(req, 500, "storage_error", "Could not store the object");
  }
}

}  // namespace vorel::storage
