// Names written by a store, whatever their way in, are stored without control characters; the rest of
// the text, any script or emoji, is kept as written.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

const std::string kHostile = std::string("Beef\x1bp0\x19x\x1d!w Noodles\x1dV1\x7f\xc2\x9b\n\tboth") + " 牛肉麺 🍜";
const std::string kTidy = "Beefp0x!w NoodlesV1 both 牛肉麺 🍜";

struct Written {
  const char* what;
  const char* insert;  // $1 the store, $2 the name; answers the row's id
  const char* read;    // $1 the id
};

const Written kWritten[] = {
    {"category", "INSERT INTO public.categories (merchant_id, default_name) VALUES ($1, $2) RETURNING id",
     "SELECT default_name FROM public.categories WHERE id = $1"},
    {"item", "INSERT INTO public.items (merchant_id, default_name) VALUES ($1, $2) RETURNING id",
     "SELECT default_name FROM public.items WHERE id = $1"},
    {"modifier group", "INSERT INTO public.modifier_groups (merchant_id, name) VALUES ($1, $2) RETURNING id",
     "SELECT name FROM public.modifier_groups WHERE id = $1"},
    {"table number", "INSERT INTO public.tables (merchant_id, table_number) VALUES ($1, $2) RETURNING id",
     "SELECT table_number FROM public.tables WHERE id = $1"},
    {"printer", "INSERT INTO public.printers (merchant_id, name) VALUES ($1, $2) RETURNING id",
     "SELECT name FROM public.printers WHERE id = $1"},
};

TEST(SqlNames, ControlCharactersAreDroppedFromEveryNameAStoreWrites) {
  const Store store = new_store(kEmptyTemplate);
  for (const auto& w : kWritten) {
    SCOPED_TRACE(w.what);
    const Outcome inserted = as(store.caller, w.insert, {store.merchant_id, kHostile});
    ASSERT_TRUE(inserted.ok()) << inserted.error;
    const std::string id = *inserted.rows.at(0).at(0);
    const Outcome read = as(store.caller, w.read, {id});
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(*read.rows.at(0).at(0), kTidy);
  }
}

TEST(SqlNames, TheStoreNameAndAnEditedItemNameAreTidiedToo) {
  const Store store = new_store(kEmptyTemplate);
  const Outcome renamed = as(store.caller, "UPDATE public.merchants SET name = $2, address = $2 WHERE id = $1",
                             {store.merchant_id, kHostile});
  ASSERT_TRUE(renamed.ok()) << renamed.error;
  EXPECT_EQ(admin().text("SELECT name || '|' || address FROM public.merchants WHERE id = $1", {store.merchant_id}),
            kTidy + "|" + kTidy);

  const std::string item = *as(store.caller, "INSERT INTO public.items (merchant_id, default_name) VALUES ($1, 'Soup') RETURNING id",
                               {store.merchant_id}).rows.at(0).at(0);
  ASSERT_TRUE(as(store.caller, "UPDATE public.items SET default_name = $2 WHERE id = $1", {item, kHostile}).ok());
  EXPECT_EQ(admin().text("SELECT default_name FROM public.items WHERE id = $1", {item}), kTidy);
}

TEST(SqlNames, ACatalogueImportIsTidiedLikeTheConsolesWrites) {
  const Store store = new_store(kEmptyTemplate);
  const Json name = kHostile;
  const Json doc = {
      {"categories", {{{"id", "C1"}, {"name", name}}}},
      {"modifier_lists", {{{"id", "L1"}, {"name", name}, {"selection_type", "SINGLE"},
                           {"modifiers", {{{"id", "M1"}, {"name", name}, {"price", 0}}}}}}},
      {"items", {{{"id", "I1"}, {"name", name}, {"price", 5}, {"category_id", "C1"}, {"modifier_list_ids", {"L1"}}}}}};
  admin().rows("SELECT private.square_import_catalog($1::uuid, $2::jsonb)", {store.merchant_id, doc.dump()});
  const auto names = admin().rows(
      "SELECT default_name FROM public.categories WHERE merchant_id = $1 UNION ALL "
      "SELECT default_name FROM public.items WHERE merchant_id = $1 UNION ALL "
      "SELECT name FROM public.modifier_groups WHERE merchant_id = $1 UNION ALL "
      "SELECT o.name FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id WHERE g.merchant_id = $1",
      {store.merchant_id});
  ASSERT_EQ(names.size(), 4u);
  for (const auto& row : names) EXPECT_EQ(*row[0], kTidy);
}

TEST(SqlNames, AnUntouchedOlderNameIsLeftAsStored) {
  const Store store = new_store(kEmptyTemplate);
  const std::string item = *as(store.caller, "INSERT INTO public.items (merchant_id, default_name) VALUES ($1, 'Soup') RETURNING id",
                               {store.merchant_id}).rows.at(0).at(0);
  admin().rows("ALTER TABLE public.items DISABLE TRIGGER items_tidy_names");
  admin().rows("UPDATE public.items SET default_name = 'Old\x1b name' WHERE id = $1", {item});
  admin().rows("ALTER TABLE public.items ENABLE TRIGGER items_tidy_names");
  const Outcome priced = as(store.caller, "UPDATE public.items SET base_price = 3 WHERE id = $1", {item});
  ASSERT_TRUE(priced.ok()) << priced.error;
  EXPECT_EQ(admin().text("SELECT default_name FROM public.items WHERE id = $1", {item}), "Old\x1b name");
}

}  // namespace
}  // namespace sqltest
