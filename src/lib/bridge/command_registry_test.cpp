/*
 * Tests how the command registry decodes JSON arguments and turns bad calls into failure replies.
 * The fixture registers one command that reads two required strings and an optional one, then sets
 * a flag. The tests dispatch through that registry and check the reply, and the flag shows whether
 * a rejected call got past its decoding.
 */
#include "command_registry.hpp"

#include <gtest/gtest.h>

namespace {

using vorel::bridge::Args;
using vorel::bridge::CommandRegistry;
using vorel::bridge::Json;
using vorel::bridge::Reply;

class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    registry.add("print_to_network", [this](const Args& args) {
      const auto ip = args.required_string("ip");
      const auto port = args.required_string("port");
      // The result is dropped: reading it here makes a wrongly typed encoding fail the call before
      // ran is set.
      args.optional_string("encoding");
      ran = true;
      return Reply::success(ip + ":" + port);
    });
  }
  CommandRegistry registry;
  bool ran = false;
};

TEST_F(Bridge, DecodesArgumentsByNameAndIgnoresUnknownMembers) {
  const auto reply = registry.dispatch(
      "print_to_network", Json{{"ip", "127.0.0.1"}, {"port", "9100"}, {"encoding", nullptr}, {"x", 1}});
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, "127.0.0.1:9100");
}

struct BadCall {
  const char* name;
  Json arguments;
  const char* message_part;
};

TEST_F(Bridge, RejectsBadArgumentsBeforeRunning) {
  const std::vector<BadCall> cases{
      {"port as a number", Json{{"ip", "127.0.0.1"}, {"port", 9100}}, "`port`"},
      {"missing ip", Json{{"port", "9100"}}, "`ip`"},
      {"no object at all", Json(), "`ip`"},
      {"encoding as a number", Json{{"ip", "1.2.3.4"}, {"port", "9100"}, {"encoding", 5}}, "`encoding`"},
  };
  for (const auto& bad : cases) {
    const auto reply = registry.dispatch("print_to_network", bad.arguments);
    EXPECT_FALSE(reply.ok) << bad.name;
    // On failure the value is the message text, which has to name both the bad argument and the
    // command.
    EXPECT_NE(reply.value.get<std::string>().find(bad.message_part), std::string::npos) << bad.name;
    EXPECT_NE(reply.value.get<std::string>().find("print_to_network"), std::string::npos) << bad.name;
  }
  EXPECT_FALSE(ran);
}

TEST_F(Bridge, UnknownCommandIsRejectedAndDuplicatesThrow) {
  // Names are matched case-sensitively, so this spelling finds no handler.
  EXPECT_FALSE(registry.dispatch("Print_To_Network", Json::object()).ok);
  EXPECT_THROW(registry.add("print_to_network", [](const Args&) { return Reply::success(); }),
               std::logic_error);
}

}  // namespace
