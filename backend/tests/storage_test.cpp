// Image storage: own folder only, checked paths and types, size cap, a quota per store over all its folders.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/backend_process.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

// Only the eight signature bytes are real PNG data and the rest is plain text, so the uploads that
// expect 200 hold only while the server does not decode the picture.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "fake image body";

struct Storage : ::testing::Test {
  static void SetUpTestSuite() {
    Api api;
    owner = new Account(api.new_store("img-a"));
    other = new Account(api.new_store("img-b"));
  }
  static void TearDownTestSuite() {
    delete owner;
    delete other;
  }
  static Account *owner, *other;
  HttpClient client{"127.0.0.1", shared_backend().port()};

  HttpAnswer put(const std::string& path, const std::string& body, const Account* who, const std::string& type = "image/png",
                 bool upsert = true) {
    std::map<std::string, std::string> h = {{"apikey", stack_env().anon_key}, {"content-type", type},
                                                  {"cache-control", "max-age=31536000, immutable"}};
    if (who) h["authorization"] = "Bearer " + who->token();
    if (upsert) h["x-upsert"] = "true";
    return client.request("PUT", "/storage/v1/object/merchant-images/" + path, body, h);
  }
};
Account* Storage::owner = nullptr;
Account* Storage::other = nullptr;

TEST_F(Storage, UploadListReadAndOverwrite) {
  const std::string path = owner->merchant_id() + "/logo_" + owner->merchant_id();
  const auto up = put(path, kPng, owner);
  ASSERT_EQ(up.status, 200) << up.body;
  const auto pub = client.request("GET", "/storage/v1/public/merchant-images/" + path);
  EXPECT_EQ(pub.status, 200);
  EXPECT_EQ(pub.body, kPng);
  EXPECT_EQ(pub.headers.at("content-type"), "image/png");
  EXPECT_EQ(pub.headers.at("cache-control"), "max-age=3600") << "the server chooses, not the uploader";
  EXPECT_EQ(pub.headers.at("x-content-type-options"), "nosniff");
  EXPECT_EQ(pub.headers.at("content-security-policy"),
            "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; sandbox");

  EXPECT_EQ(put(path, kPng, owner, "image/png", false).status, 409) << "no silent overwrite";
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "new";
  EXPECT_EQ(put(path, jpeg, owner, "image/jpeg").status, 200);
  EXPECT_EQ(client.request("GET", "/storage/v1/public/merchant-images/" + path).body, jpeg);

  const auto list = client.request("GET", "/storage/v1/list/merchant-images/" + owner->merchant_id() + "?limit=201",
                                   "", {{"apikey", stack_env().anon_key}, {"authorization", "Bearer " + owner->token()}});
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.json().size(), 1u);
  EXPECT_EQ(list.json()[0]["name"], "logo_" + owner->merchant_id());
  EXPECT_EQ(list.json()[0]["metadata"]["mimetype"], "image/jpeg");
}

TEST_F(Storage, RefusesForeignFoldersBadPathsTypesAndSizes) {
  const std::string mine = owner->merchant_id() + "/";
  struct Case {
    const char* name;
    std::string path, body, type;
    const Account* who;
    int status;
  };
  // Each row breaks one rule and is otherwise a valid upload, so its status points to that rule.
  // The size row is 1,048,576 filler bytes after the 23 bytes of `kPng`, which puts it 23 bytes
  // over 1 MiB.
  const std::vector<Case> cases = {
      {"other store's folder", other->merchant_id() + "/x.png", kPng, "image/png", owner, 403},
      {"bucket root", "x.png", kPng, "image/png", owner, 403},
      {"dot-dot", mine + "../" + other->merchant_id() + "/x.png", kPng, "image/png", owner, 400},
      {"odd characters", mine + "x$(id).png", kPng, "image/png", owner, 400},
      {"not an image", mine + "x.html", "<script>alert(1)</script>", "text/html", owner, 415},
      {"type and bytes disagree", mine + "x.png", "<svg/>", "image/png", owner, 415},
      {"over 1 MiB", mine + "big.png", kPng + std::string(1024 * 1024, 'x'), "image/png", owner, 413},
      {"signed out", mine + "x.png", kPng, "image/png", nullptr, 401},
  };
  for (const auto& c : cases) EXPECT_EQ(put(c.path, c.body, c.who, c.type).status, c.status) << c.name;
  // Listing is checked apart from uploading: a valid token of one store must not list another
  // store's folder.
  const auto list = client.request("GET", "/storage/v1/list/merchant-images/" + other->merchant_id(), "",
                                   {{"apikey", stack_env().anon_key}, {"authorization", "Bearer " + owner->token()}});
  EXPECT_EQ(list.status, 403);
  EXPECT_EQ(client.request("GET", "/storage/v1/public/merchant-images/" + mine + "missing.png").status, 404);
  EXPECT_EQ(client.request("GET", "/storage/v1/public/other-bucket/" + mine + "x.png").status, 404);
}

// Rows as the server would have stored them, so a test starts at the quota without 200 uploads.
void seed_objects(const std::string& merchant, const std::string& folder, const std::string& names, int from, int to,
                  long long size) {
  db::Connection admin(stack_env().database_admin_url);
  admin.exec("INSERT INTO storage.objects (bucket, name, folder, merchant_id, content_type, size, cache_control) "
             "SELECT 'merchant-images', $2 || '/' || format($3, g), $2, $1::uuid, 'image/png', $6::bigint, 'max-age=3600' "
             "FROM generate_series($4::int, $5::int) g",
             {merchant, folder, names, std::to_string(from), std::to_string(to), std::to_string(size)});
}

TEST_F(Storage, QuotaOf200PicturesCountsEveryFolderOfTheStore) {
  Api api;
  const Account store = api.new_store("img-quota");
  const std::string root = store.merchant_id();
  ASSERT_EQ(put(root + "/item_0", kPng, &store).status, 200);
  seed_objects(root, root, "item_%s", 1, 99, 10);
  seed_objects(root, root, "item_%s_small", 0, 99, 10);
  seed_objects(root, root + "/a", "x_%s", 100, 149, 10);
  seed_objects(root, root + "/b/c", "x_%s", 150, 199, 10);

  EXPECT_EQ(put(root + "/item_0", kPng, &store).status, 200) << "overwriting at the quota is allowed";
  EXPECT_EQ(put(root + "/item_5_small", kPng, &store).status, 200) << "a small copy belongs to its picture";
  for (const std::string& path : {root + "/item_new", root + "/item_new_small", root + "/d/item_new", root + "/a/y"}) {
    const auto refused = put(path, kPng, &store);
    EXPECT_EQ(refused.status, 403) << path;
    EXPECT_EQ(refused.json()["error"]["message"], "Image quota exceeded (max 200 images per merchant)") << path;
  }
  EXPECT_EQ(put(other->merchant_id() + "/item_new", kPng, other).status, 200) << "another store has its own quota";
}

TEST_F(Storage, QuotaOf200MiBCountsEveryFolderOfTheStore) {
  Api api;
  const Account store = api.new_store("img-bytes");
  const std::string root = store.merchant_id();
  const long long almost = 200LL * 1024 * 1024 - 20;
  seed_objects(root, root + "/a", "big_%s", 1, 1, almost / 2);
  seed_objects(root, root + "/b", "big_%s", 2, 2, almost - almost / 2);
  const auto refused = put(root + "/c/item_1", kPng, &store);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["error"]["message"], "Image storage quota exceeded (max 200 MiB per merchant)");
  EXPECT_EQ(put(root + "/c/item_1", kPng.substr(0, 12), &store).status, 200) << "what still fits is taken";
  EXPECT_EQ(put(root + "/a/big_1", kPng, &store).status, 200) << "a replaced object gives its bytes back";
}

// A 64 KiB file system of its own for the server's objects, so it fills up at once.
struct SmallDisk {
  std::string dir;
  bool mounted = false;
  SmallDisk() {
    char name[] = "/tmp/vorel-small-disk-XXXXXX";
    if (!mkdtemp(name)) return;
    dir = name;
    mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
    if (!dir.empty()) rmdir(dir.c_str());
  }
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) found.push_back(e.path().filename().string());
    return found;
  }
};

TEST(StorageDisk, AFullDiskAnswers507AndLeavesNoTemporaryFile) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "mounting a small file system needs CAP_SYS_ADMIN";
  BackendProcess server({{"VOREL_STORAGE_DIR", disk.dir}});
  Api api(server);
  const Account store = api.new_store("img-full");
  HttpClient client("127.0.0.1", server.port());
  auto put = [&](const std::string& name, std::size_t size) {
    return client.request("PUT", "/storage/v1/object/merchant-images/" + store.merchant_id() + "/" + name,
                          kPng + std::string(size, 'x'),
                          {{"apikey", stack_env().anon_key}, {"authorization", "Bearer " + store.token()},
                           {"content-type", "image/png"}, {"x-upsert", "true"}});
  };
  for (const char* name : {"item_big", "item_big", "item_other"}) {
    const auto full = put(name, 100 * 1024);
    EXPECT_EQ(full.status, 507) << full.body;
    EXPECT_EQ(full.json()["error"]["message"], "storage is full");
  }
  EXPECT_TRUE(disk.files().empty()) << "left behind: " << disk.files().front();
  const auto fits = put("item_small", 1024);
  EXPECT_EQ(fits.status, 200) << fits.body;
  EXPECT_EQ(disk.files(), std::vector<std::string>{"item_small"});
  const auto listed = client.request("GET", "/storage/v1/list/merchant-images/" + store.merchant_id(), "",
                                     {{"apikey", stack_env().anon_key}, {"authorization", "Bearer " + store.token()}});
  ASSERT_EQ(listed.json().size(), 1u) << "a failed upload is not listed: " << listed.body;
}

}  // namespace
}  // namespace vorel::test
