// What the schema promises as a whole: row security forced everywhere, roles that cannot bypass it,
// procedures reachable only by the role they are meant for.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

// Enabling row security alone leaves the table owner exempt, so the forced flag is checked as
// well. The kinds 'r' and 'p' cover ordinary and partitioned tables.
TEST(SqlCatalogue, EveryPublicTableForcesRowSecurity) {
  const auto tables = admin().rows(
      "SELECT c.relname, c.relrowsecurity, c.relforcerowsecurity FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')");
  // Without a lower bound, a query that found no tables would let the loop below pass without
  // checking anything.
  ASSERT_GE(tables.size(), 18u);
  for (const auto& t : tables) {
    EXPECT_EQ(*t[1], "t") << *t[0] << " has row security disabled";
    EXPECT_EQ(*t[2], "t") << *t[0] << " does not force row security";
  }
}

// Superusers and roles with BYPASSRLS skip policies altogether, and an owner can switch row
// security off on its own table, so all three routes are ruled out.
TEST(SqlCatalogue, RequestRolesCannotBypassRowSecurityOrOwnTables) {
  const auto roles = admin().rows(
      "SELECT rolname, rolsuper, rolbypassrls FROM pg_roles "
      "WHERE rolname IN ('vorel_app', 'vorel_anon', 'vorel_authenticated')");
  // A missing or renamed role would only shorten the list, so the exact count is required.
  ASSERT_EQ(roles.size(), 3u);
  for (const auto& r : roles) {
    EXPECT_EQ(*r[1], "f") << *r[0];
    EXPECT_EQ(*r[2], "f") << *r[0];
  }
  // There is no filter on schema or kind, so owning an index, view or sequence anywhere in this
  // database counts too.
  EXPECT_EQ(admin().text("SELECT count(*) FROM pg_class c JOIN pg_roles r ON r.oid = c.relowner "
                           "WHERE r.rolname IN ('vorel_app', 'vorel_anon', 'vorel_authenticated')"),
            "0");
}

TEST(SqlCatalogue, AnonymousRoleReachesNoTable) {
  // Given a comma-separated list, has_table_privilege is true if any one of the privileges is
  // held, so a count of 0 means the role has none of the four on any table.
  EXPECT_EQ(admin().text(
                "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE n.nspname = 'public' AND c.relkind = 'r' AND "
                "has_table_privilege('vorel_anon', c.oid, 'SELECT, INSERT, UPDATE, DELETE')"),
            "0");
  // Tries a real read as well, besides asking the catalogue about grants.
  const Outcome read = as(anonymous(), "SELECT count(*) FROM public.tables");
  EXPECT_FALSE(read.ok());
}

// Procedures run as their owner, so who may call them is the only gate in front of them.
TEST(SqlCatalogue, ProceduresAreGrantedToTheirCallersOnly) {
  // A null proacl stands for the default privileges, which let PUBLIC execute a function, so
  // acldefault fills it in before looking for grantee 0, which is PUBLIC. Functions that belong to
  // an extension (deptype 'e') are left out.
  const auto functions = admin().rows(
      "SELECT p.proname, pg_get_function_result(p.oid), "
      "  has_function_privilege('vorel_anon', p.oid, 'EXECUTE'), "
      "  has_function_privilege('vorel_authenticated', p.oid, 'EXECUTE'), "
      "  EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a WHERE a.grantee = 0) "
      "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname = 'public' "
      "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e')");
  ASSERT_GE(functions.size(), 14u);
  for (const auto& f : functions) {
    const std::string& name = *f[0];
    // True when the name starts with "diner_". The prefix decides the expected grants: such
    // functions are for the anonymous role alone, the others for the signed-in role alone, so a
    // new procedure's name must agree with its grant.
    const bool diner = name.rfind("diner_", 0) == 0;
    EXPECT_TRUE(*f[1] == "json" || *f[1] == "jsonb") << name << " returns " << *f[1];
    EXPECT_EQ(*f[2], diner ? "t" : "f") << name << " anonymous execute";
    EXPECT_EQ(*f[3], diner ? "f" : "t") << name << " signed-in execute";
    EXPECT_EQ(*f[4], "f") << name << " is executable by PUBLIC";
  }
}

// First checks that each table has the trigger, then that an update made as a store's caller
// really moves the stamp.
TEST(SqlCatalogue, EveryTableKeepsItsUpdatedAt) {
  EXPECT_EQ(admin().text(
                "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE n.nspname = 'public' AND c.relkind = 'r' AND NOT EXISTS ("
                "  SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid "
                "  AND t.tgfoid = 'private.touch_updated_at'::regproc)"),
            "0");
  const Store store = new_store();
  const auto before = admin().text("SELECT max(updated_at) FROM public.categories WHERE merchant_id = $1",
                                     {store.merchant_id});
  // Appending '!' makes this a real change of one category, and ok() shows the statement was
  // allowed.
  ASSERT_TRUE(as(store.caller, "UPDATE public.categories SET default_name = default_name || '!' "
                               "WHERE merchant_id = $1 AND sort_order = 1",
                 {store.merchant_id})
                  .ok());
  // The comparison is done by the server on timestamptz values, so the text form of the earlier
  // stamp does not matter.
  EXPECT_EQ(admin().text("SELECT max(updated_at) > $2::timestamptz FROM public.categories WHERE merchant_id = $1",
                           {store.merchant_id, before}),
            "t");
}

}  // namespace
}  // namespace sqltest
