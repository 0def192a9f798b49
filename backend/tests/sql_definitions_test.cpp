// Functions, triggers and policies live once each in backend/sql/definitions, which the migration
// runner applies after the numbered migrations whenever a file's text changes. A database built from
// empty and one built by the tree that still redefined them in numbered migrations must end the same.
#include "sql_harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "db/pool.hpp"
#include "migrate/migrate.hpp"

namespace sqltest {
namespace {

namespace fs = std::filesystem;

const fs::path kSqlDir = fs::path(VOREL_SOURCE_DIR) / "backend/sql";
// The last tree whose numbered migrations carried every procedure themselves.
constexpr const char* kLastTreeWithoutDefinitions = "a76803a";

// Everything that makes up the schema, one row per object, the runner's own bookkeeping aside.
constexpr const char* kCatalogue = R"(
WITH app AS (SELECT oid, nspname FROM pg_namespace WHERE nspname IN ('public', 'private', 'auth', 'gateway', 'storage')),
runner AS (SELECT unnest(array['private.schema_migrations', 'private.schema_definitions']::regclass[]) AS oid)
SELECT kind || ' ' || name, definition FROM (
  SELECT 'function' AS kind, p.oid::regprocedure::text AS name,
         pg_get_functiondef(p.oid) || ' owner ' || pg_get_userbyid(p.proowner) || ' acl ' ||
         (SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(coalesce(p.proacl, acldefault('f', p.proowner))) a)
         AS definition
    FROM pg_proc p JOIN app ON app.oid = p.pronamespace
   WHERE NOT EXISTS (SELECT 1 FROM pg_depend d
                      WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
  UNION ALL
  SELECT 'trigger', t.tgrelid::regclass || '.' || t.tgname, pg_get_triggerdef(t.oid) || ' ' || t.tgenabled::text
    FROM pg_trigger t WHERE NOT t.tgisinternal
  UNION ALL
  SELECT 'policy', p.schemaname || '.' || p.tablename || '.' || p.policyname,
         concat_ws(' ', p.permissive, p.roles::text, p.cmd, p.qual, p.with_check)
    FROM pg_policies p
  UNION ALL
  SELECT 'table', r.oid::regclass::text, concat_ws(' ', r.relkind, r.relrowsecurity, r.relforcerowsecurity, r.relacl::text)
    FROM pg_class r JOIN app ON app.oid = r.relnamespace
   WHERE r.relkind IN ('r', 'v', 'm', 'S', 'p') AND r.oid NOT IN (SELECT oid FROM runner)
  UNION ALL
  SELECT 'column', a.attrelid::regclass || '.' || a.attname,
         concat_ws(' ', a.attnum, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.attgenerated,
                   pg_get_expr(d.adbin, d.adrelid))
    FROM pg_attribute a JOIN pg_class r ON r.oid = a.attrelid JOIN app ON app.oid = r.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
   WHERE r.relkind IN ('r', 'v', 'm', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND r.oid NOT IN (SELECT oid FROM runner)
  UNION ALL
  SELECT 'constraint', c.conrelid::regclass || '.' || c.conname, pg_get_constraintdef(c.oid)
    FROM pg_constraint c JOIN app ON app.oid = c.connamespace WHERE c.conrelid NOT IN (SELECT oid FROM runner)
  UNION ALL
  SELECT 'index', i.indexrelid::regclass::text, pg_get_indexdef(i.indexrelid)
    FROM pg_index i JOIN pg_class r ON r.oid = i.indrelid JOIN app ON app.oid = r.relnamespace
   WHERE i.indrelid NOT IN (SELECT oid FROM runner)
) catalogue)";

using Catalogue = std::map<std::string, std::string>;

// A database of the test cluster for one test, dropped at its end.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const std::string& purpose)
      : name_("vorel_sqltest_" + std::to_string(getpid()) + "_" + purpose) {
    admin().rows("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    admin().rows("CREATE DATABASE " + name_);
  }
  ~ScratchDatabase() { admin().run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  vorel::migrate::Applied migrate(const fs::path& sql_dir) const {
    return vorel::migrate::apply_all(conninfo(), sql_dir.string());
  }
  std::string conninfo() const { return superuser_conninfo(name_); }

  Catalogue catalogue() const {
    Connection conn(conninfo());
    Catalogue objects;
    for (const auto& row : conn.rows(kCatalogue)) objects[*row.at(0)] = row.at(1).value_or("");
    return objects;
  }

 private:
  std::string name_;
};

// A folder of this test process, removed at its end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& purpose)
      : path_(fs::temp_directory_path() / ("vorel-sqltest-" + std::to_string(getpid()) + "-" + purpose)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names what differs, so a failure shows the objects rather than two whole catalogues.
std::string differences(const Catalogue& expected, const Catalogue& actual) {
  std::ostringstream out;
  for (const auto& [name, definition] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      out << "\n  missing: " << name;
    } else if (found->second != definition) {
      out << "\n  differs: " << name << "\n    from empty: " << definition << "\n    upgraded:   " << found->second;
    }
  }
  for (const auto& [name, definition] : actual) {
    if (!expected.contains(name)) out << "\n  extra: " << name;
  }
  return out.str();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Definitions run after the numbered migrations, so a procedure a migration (re)defined would be
// overwritten by its older text in a definitions file, or live in two places.
TEST(SqlDefinitions, NoNumberedMigrationDefinesAProcedureTriggerOrPolicy) {
  static const std::regex definition(R"(^\s*(?:[^-\s].*)?\bCREATE\s+(OR\s+REPLACE\s+)?(FUNCTION|PROCEDURE|TRIGGER|POLICY)\b)",
                                     std::regex::icase);
  static const std::regex numbered(R"(\d{3}_[a-z0-9_]+\.sql)");
  int migrations = 0;
  for (const auto& entry : fs::directory_iterator(kSqlDir)) {
    if (!std::regex_match(entry.path().filename().string(), numbered)) continue;
    ++migrations;
    std::istringstream lines(read_file(entry.path()));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      EXPECT_FALSE(std::regex_search(line, definition))
          << entry.path().filename().string() << ":" << number << " belongs in backend/sql/definitions: " << line;
    }
  }
  EXPECT_GT(migrations, 0);
}

TEST(SqlDefinitions, ADatabaseFromEmptyAndOneUpgradedFromTheOldTreeEndTheSame) {
  // A shallow clone has no earlier release to upgrade from; every full clone runs the comparison.
  const std::string has_old = "git -C '" + std::string(VOREL_SOURCE_DIR) + "' cat-file -e " +
                              kLastTreeWithoutDefinitions + "^{commit} 2>/dev/null";
  if (std::system(has_old.c_str()) != 0) GTEST_SKIP() << "this clone lacks " << kLastTreeWithoutDefinitions << " (shallow)";
  ScratchFolder old_tree("old-tree");
  const std::string extract = "git -C '" + std::string(VOREL_SOURCE_DIR) + "' archive " +
                              kLastTreeWithoutDefinitions + " backend/sql | tar -x -C '" + old_tree.path().string() + "'";
  ASSERT_EQ(std::system(extract.c_str()), 0) << "cannot take the old migrations from git: " << extract;
  const fs::path old_sql = old_tree.path() / "backend/sql";

  ScratchDatabase from_empty("from_empty");
  const auto built = from_empty.migrate(kSqlDir);
  EXPECT_FALSE(built.migrations.empty());
  EXPECT_FALSE(built.definitions.empty());

  ScratchDatabase upgraded("upgraded");
  const auto old_run = upgraded.migrate(old_sql);
  EXPECT_TRUE(old_run.definitions.empty());
  const auto upgrade = upgraded.migrate(kSqlDir);
  for (const auto& version : upgrade.migrations) {
    EXPECT_FALSE(fs::exists(old_sql / (version + ".sql"))) << "an upgraded database runs " << version << " again";
  }
  EXPECT_EQ(upgrade.definitions, built.definitions) << "it applies every definitions file once";

  const Catalogue expected = from_empty.catalogue();
  const Catalogue actual = upgraded.catalogue();
  EXPECT_TRUE(expected.contains("function process_order_payment(uuid,text,numeric,numeric,numeric,numeric,jsonb)") &&
              expected.contains("trigger orders.orders_guard") && expected.contains("policy public.orders.orders_own"))
      << "the catalogue lists functions, triggers and policies";
  EXPECT_TRUE(differences(expected, actual).empty()) << differences(expected, actual);
}

// A copy of the SQL tree for the test to edit, and a database migrated from it.
class SqlDefinitionFiles : public ::testing::Test {
 protected:
  SqlDefinitionFiles() {
    fs::copy(kSqlDir, sql, fs::copy_options::recursive);
    db.migrate(sql);
  }

  ScratchFolder tree{"tree"};
  const fs::path sql = tree.path() / "sql";
  ScratchDatabase db{"copy"};
};

TEST_F(SqlDefinitionFiles, OnlyAChangedFileIsAppliedAgain) {
  const auto again = db.migrate(sql);
  EXPECT_TRUE(again.migrations.empty());
  EXPECT_TRUE(again.definitions.empty()) << "nothing changed, nothing is applied";

  const fs::path tables = sql / "definitions/tables.sql";
  const std::string changed = read_file(tables) +
                              "\nCREATE OR REPLACE FUNCTION private.table_label(p_table public.tables) RETURNS text\n"
                              "LANGUAGE sql STABLE AS $$ SELECT 'Table ' || p_table.table_number || '!' $$;\n";
  std::ofstream(tables, std::ios::binary | std::ios::trunc) << changed;
  const auto changed_run = db.migrate(sql);
  EXPECT_TRUE(changed_run.migrations.empty());
  EXPECT_EQ(changed_run.definitions, std::vector<std::string>{"tables.sql"});
  Connection conn(db.conninfo());
  EXPECT_NE(conn.text("SELECT prosrc FROM pg_proc WHERE oid = 'private.table_label(public.tables)'::regprocedure")
                .find("'!'"),
            std::string::npos)
      << "the changed text is what runs";
  EXPECT_TRUE(db.migrate(sql).definitions.empty()) << "its new checksum is recorded";
}

TEST_F(SqlDefinitionFiles, AFailingFileNamesItselfAndLeavesNothingBehind) {
  const fs::path broken = sql / "definitions/zz_probe.sql";
  const std::string probe = "CREATE OR REPLACE FUNCTION private.definitions_probe() RETURNS integer\n"
                            "LANGUAGE sql AS $$ SELECT 1 $$;\n";
  std::ofstream(broken, std::ios::binary) << probe << "CREATE TRIGGER probe AFTER INSERT ON public.no_such_table\n"
                                          << "  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();\n";
  try {
    db.migrate(sql);
    ADD_FAILURE() << "a file that fails is reported";
  } catch (const vorel::db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("definitions/zz_probe.sql: "), std::string::npos) << e.what();
  }
  Connection conn(db.conninfo());
  EXPECT_EQ(conn.value("SELECT to_regprocedure('private.definitions_probe()')::text"), std::nullopt)
      << "the file's transaction is rolled back";
  EXPECT_EQ(conn.value("SELECT checksum FROM private.schema_definitions WHERE file = 'zz_probe.sql'"), std::nullopt);

  std::ofstream(broken, std::ios::binary | std::ios::trunc) << probe;
  EXPECT_EQ(db.migrate(sql).definitions, std::vector<std::string>{"zz_probe.sql"}) << "once mended it is applied";
}

}  // namespace
}  // namespace sqltest
