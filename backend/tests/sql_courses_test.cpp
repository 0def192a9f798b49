// Courses: a round's later courses are held as it comes in, and staff fire them into a round of their own.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

const char* const kFire = "SELECT public.fire_course($1::uuid, $2)";

class SqlCourses : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = new_store();
    admin().rows(R"(UPDATE public.merchants SET courses = '[{"id":"starters","name":"Starters"},{"id":"mains","name":"Mains"},{"id":"desserts","name":"Desserts"}]' WHERE id = $1)",
                 {store_.merchant_id});
    course_of("French Fries", "starters");
    course_of("Classic Burger", "mains");
    course_of("Apple Pie", "desserts");
  }
  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2", {store_.merchant_id, name});
  }
  void course_of(const std::string& item_name, const std::optional<std::string>& course) {
    admin().rows("UPDATE public.categories SET course_id = $2 WHERE id = (SELECT category_id FROM public.items WHERE id = $1)",
                 {item(item_name), course});
  }
  std::string next_table() {
    return admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 ORDER BY table_number OFFSET $2 LIMIT 1",
                        {store_.merchant_id, std::to_string(tables_used_++)});
  }
  // Lines by item name; "name=course" is a line for which staff chose that course.
  Json place(const Caller& caller, const std::vector<std::string>& names) {
    Json items = Json::array();
    for (const auto& name : names) {
      const auto at = name.find('=');
      Json line = {{"item_id", item(name.substr(0, at))}, {"quantity", 1}};
      if (at != std::string::npos) line["course_id"] = name.substr(at + 1);
      items.push_back(line);
    }
    return call(caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, 'no nuts')", {next_table(), items.dump()});
  }
  std::string order(const std::vector<std::string>& names) {
    const Json answer = place(store_.caller, names);
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return answer.value("order_id", "");
  }
  // "item:round:held" per line, by item name.
  std::string lines(const std::string& id) {
    return admin().text("SELECT string_agg(item_name || ':' || submission_round || ':' || CASE WHEN course_held THEN 'held' ELSE 'now' END, ',' "
                        "ORDER BY item_name) FROM public.order_items WHERE order_id = $1", {id});
  }

  Store store_;
  int tables_used_ = 0;
};

struct HoldCase {
  const char* what;
  std::vector<std::string> round;
  const char* expected;
};

TEST_F(SqlCourses, ARoundsFirstCourseGoesAtOnceAndItsLaterCoursesAreHeld) {
  const HoldCase cases[] = {
      {"three courses", {"Apple Pie", "Classic Burger", "French Fries"}, "Apple Pie:1:held,Classic Burger:1:held,French Fries:1:now"},
      {"no starter: the mains come first", {"Apple Pie", "Classic Burger"}, "Apple Pie:1:held,Classic Burger:1:now"},
      {"a line of no course goes at once", {"Hot Coffee", "Apple Pie", "Classic Burger"},
       "Apple Pie:1:held,Classic Burger:1:now,Hot Coffee:1:now"},
      {"one course", {"Classic Burger", "Classic Burger"}, "Classic Burger:1:now,Classic Burger:1:now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = order(c.round);
    EXPECT_EQ(lines(id), c.expected);
  }
}

TEST_F(SqlCourses, ADinersRoundFollowsTheStoresCourses) {
  const std::string token = admin().text("SELECT qr_code_token FROM public.tables WHERE merchant_id = $1 ORDER BY table_number DESC LIMIT 1",
                                         {store_.merchant_id});
  Json items = Json::array();
  for (const char* name : {"Classic Burger", "French Fries"}) items.push_back({{"item_id", item(name)}, {"quantity", 1}});
  const Json round = call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, '')", {token, items.dump()});
  ASSERT_TRUE(round.value("success", false)) << round.dump();
  EXPECT_EQ(lines(round.value("order_id", "")), "Classic Burger:1:held,French Fries:1:now");
}

TEST_F(SqlCourses, AStoreWithoutCoursesHoldsNothing) {
  admin().rows("UPDATE public.merchants SET courses = '[]' WHERE id = $1", {store_.merchant_id});
  EXPECT_EQ(lines(order({"Apple Pie", "French Fries"})), "Apple Pie:1:now,French Fries:1:now");
}

TEST_F(SqlCourses, StaffFireAHeldCourseIntoARoundOfItsOwnOnlyInTheirOwnStore) {
  const std::string id = order({"French Fries", "Classic Burger", "Apple Pie"});
  EXPECT_EQ(call(store_.caller, kFire, {id, "mains"}).value("message", ""), "A pending order cannot fire a course");
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {id});
  EXPECT_EQ(call(new_store().caller, kFire, {id, "mains"}).value("message", ""), "Order not found");
  EXPECT_EQ(call(store_.caller, kFire, {id, "starters"}).value("message", ""), "Nothing of this course is held");
  // The console may not fire or hold a line by itself.
  EXPECT_FALSE(as(store_.caller, "UPDATE public.order_items SET course_held = false WHERE order_id = $1", {id}).ok());

  // The kitchen's bump of the round marks what it made, never what is still held.
  ASSERT_TRUE(call(store_.caller, "SELECT public.bump_kitchen_round($1::uuid, 1)", {id}).value("success", false));
  EXPECT_EQ(admin().text("SELECT string_agg(item_name || ':' || preparation_status, ',' ORDER BY item_name) FROM public.order_items WHERE order_id = $1", {id}),
            "Apple Pie:PENDING,Classic Burger:PENDING,French Fries:READY");

  const Json fired = call(store_.caller, kFire, {id, "mains"});
  ASSERT_TRUE(fired.value("success", false)) << fired.dump();
  EXPECT_EQ(fired["round"], 2);
  EXPECT_EQ(lines(id), "Apple Pie:1:held,Classic Burger:2:now,French Fries:1:now");
  EXPECT_EQ(fired["order"]["round_notes"]["2"], "no nuts");
  EXPECT_EQ(call(store_.caller, kFire, {id, "mains"}).value("message", ""), "Nothing of this course is held");
  ASSERT_TRUE(call(store_.caller, kFire, {id, "desserts"}).value("success", false));
  EXPECT_EQ(lines(id), "Apple Pie:3:now,Classic Burger:2:now,French Fries:1:now");
}

TEST_F(SqlCourses, AStaffChosenCourseIsHeldAndFiredAsADefaultIs) {
  const HoldCase cases[] = {
      {"a main brought forward with the starters", {"French Fries", "Classic Burger=starters", "Apple Pie"},
       "Apple Pie:1:held,Classic Burger:1:now,French Fries:1:now"},
      {"a starter kept back for dessert", {"French Fries=desserts", "Classic Burger"}, "Classic Burger:1:now,French Fries:1:held"},
      {"a drink of no course given one", {"Hot Coffee=desserts", "Classic Burger"}, "Classic Burger:1:now,Hot Coffee:1:held"},
      {"an empty choice keeps the default", {"French Fries=", "Classic Burger"}, "Classic Burger:1:held,French Fries:1:now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines(order(c.round)), c.expected);
  }

  const std::string id = order({"Classic Burger", "French Fries=mains", "Apple Pie=mains"});
  EXPECT_EQ(lines(id), "Apple Pie:1:now,Classic Burger:1:now,French Fries:1:now");
  const std::string later = order({"Classic Burger", "Apple Pie=desserts"});
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {later});
  const Json fired = call(store_.caller, kFire, {later, "desserts"});
  ASSERT_TRUE(fired.value("success", false)) << fired.dump();
  EXPECT_EQ(lines(later), "Apple Pie:2:now,Classic Burger:1:now");
  EXPECT_EQ(admin().text("SELECT course_name FROM public.order_items WHERE order_id = $1 AND submission_round = 2", {later}), "Desserts");
}

TEST_F(SqlCourses, AnItemsOwnCourseComesBeforeItsCategorysForStaffAndDiners) {
  admin().rows("UPDATE public.items SET course_id = 'starters' WHERE id = $1", {item("Apple Pie")});
  EXPECT_EQ(lines(order({"Apple Pie", "Classic Burger"})), "Apple Pie:1:now,Classic Burger:1:held");
  // An item's course the store no longer lists counts as none: its category's is not taken instead.
  admin().rows("UPDATE public.items SET course_id = 'brunch' WHERE id = $1", {item("Apple Pie")});
  EXPECT_EQ(lines(order({"Apple Pie", "Classic Burger"})), "Apple Pie:1:now,Classic Burger:1:now");

  admin().rows("UPDATE public.items SET course_id = 'desserts' WHERE id = $1", {item("French Fries")});
  const std::string token = admin().text("SELECT qr_code_token FROM public.tables WHERE merchant_id = $1 ORDER BY table_number DESC LIMIT 1",
                                         {store_.merchant_id});
  Json items = Json::array();
  for (const char* name : {"Classic Burger", "French Fries"}) items.push_back({{"item_id", item(name)}, {"quantity", 1}});
  // A diner cannot choose: a course sent with the round is not taken.
  items[0]["course_id"] = "desserts";
  const Json round = call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, '')", {token, items.dump()});
  ASSERT_TRUE(round.value("success", false)) << round.dump();
  EXPECT_EQ(lines(round.value("order_id", "")), "Classic Burger:1:now,French Fries:1:held");
}

TEST_F(SqlCourses, ACourseNotOfTheStoresListIsRefusedAndNothingIsAdded) {
  const Store other = new_store();
  admin().rows(R"(UPDATE public.merchants SET courses = '[{"id":"tapas","name":"Tapas"}]' WHERE id = $1)", {other.merchant_id});
  struct Refusal {
    const char* what;
    Json course;
    const char* message;
  };
  const Refusal cases[] = {
      {"unknown", "brunch", "Line 2: \"brunch\" is not one of this store's courses"},
      {"another store's", "tapas", "Line 2: \"tapas\" is not one of this store's courses"},
      {"not text", 2, "Line 2: the course must be a course id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json items = Json::array({{{"item_id", item("French Fries")}, {"quantity", 1}},
                              {{"item_id", item("Classic Burger")}, {"quantity", 1}, {"course_id", c.course}}});
    const Json answer = call(store_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {next_table(), items.dump()});
    EXPECT_FALSE(answer.value("success", true));
    EXPECT_EQ(answer.value("message", ""), c.message);
  }
  // Another store's staff cannot order on this store's tables, course or none.
  EXPECT_FALSE(place(other.caller, {"Classic Burger=mains"}).value("success", true));
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.orders WHERE merchant_id = $1", {store_.merchant_id}), "0");
}

}  // namespace
}  // namespace sqltest
