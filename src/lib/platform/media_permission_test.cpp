/*
 * Runs grant_media over a table of requests, each paired with the expected answer. The first two
 * rows are granted; the others change either the devices asked for or the page address.
 */
#include "platform/media_permission.hpp"

#include <gtest/gtest.h>

namespace vorel::platform {
namespace {

// Rows fill MediaRequest in declaration order: page_uri, video, audio, display. Reordering those
// fields would silently change what the rows mean.
struct Case {
  MediaRequest request;
  bool granted;
};

TEST(MediaPermission, OnlyTheCameraForTheConsolesOwnPages) {
  const Case cases[] = {
      {{"vorel://app/index.html#/scan", true, false, false}, true},
      {{"vorel://app", true, false, false}, true},
      {{"vorel://app/index.html", true, true, false}, false},   // camera with microphone
      {{"vorel://app/index.html", false, true, false}, false},  // microphone
      {{"vorel://app/index.html", false, false, true}, false},  // screen capture
      {{"vorel://app.evil.example/", true, false, false}, false},
      {{"vorel://application/", true, false, false}, false},
      {{"https://example.com/vorel://app/", true, false, false}, false},
      {{"http://127.0.0.1:54321/", true, false, false}, false},
      {{"", true, false, false}, false},
  };
  // Streaming the address makes a failing row identifiable.
  for (const Case& c : cases) EXPECT_EQ(grant_media(c.request), c.granted) << c.request.page_uri;
}

}  // namespace
}  // namespace vorel::platform
