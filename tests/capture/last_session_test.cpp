// The mark of the log's last session, which the listing memory is asked
// about: it stays the same however much of the session Maximus writes after
// a run has seen it, and is another for any other session.
#include "capture/last_session.h"

#include <gtest/gtest.h>

#include <string>

#include "core/listing_memory.h"
#include "support/maximus_log.h"
#include "support/test_run.h"

namespace kestrin {
namespace {

using testing::log_of;

// A call before, and the session a run lists.
std::string earlier() { return log_of(testing::dropped_carrier_session()); }
std::string whole() { return earlier() + log_of(testing::maximus3_session()); }

// The log's last session when the log holds these bytes.
SessionMark mark_of_log(testing::TestRun& t, const std::string& log) {
  t.names.log_file_name = "max.log";
  t.dir.write("max.log", log);
  const LastSession last = look_at_last_session(t.files, t.names.log_file_name, any_task);
  EXPECT_TRUE(last.looked);
  return last.mark;
}

// The log up to and with the first `text` of its last session.
std::string log_through(const std::string& text) {
  return whole().substr(0, whole().find(text, earlier().size()) + text.size());
}

TEST(LastSession, ASessionThatMaximusGoesOnWritingIsStillTheOneListed) {
  const struct {
    const char* what;
    std::string seen;  // the log as the run that listed the session saw it
  } cases[] = {
      {"the start line without its line end", log_through("(task=1)")},
      {"the start line ended by CR alone", log_through("(task=1)\r")},
      {"a crash after the connect speed", log_through("14400 bps\r\n")},
      {"the caller on line, not yet signed off", log_through("area 1, #412\r\n")},
      {"signed off, before the End line", log_through("Today=14\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRun t;
    const SessionMark listed = mark_of_log(t, c.seen);
    EXPECT_EQ(listed.position, static_cast<long>(earlier().size()) + 18);
    ListingMemory memory;
    remember_listed(memory, listed);
    const SessionMark grown = mark_of_log(t, whole());
    EXPECT_EQ(grown, listed);
    EXPECT_TRUE(listed_already(memory, grown));
  }
}

TEST(LastSession, TheNextSessionAndAnotherAtTheSamePlaceAreNotListed) {
  testing::TestRun t;
  ListingMemory memory;
  remember_listed(memory, mark_of_log(t, whole()));
  const std::string next = whole() + log_of(testing::dropped_carrier_session());
  EXPECT_FALSE(listed_already(memory, mark_of_log(t, next)));
  // A log begun afresh whose session starts at the same byte, a minute later.
  std::string another = whole();
  another.replace(another.find("17:58:03", earlier().size()), 8, "17:59:03");
  EXPECT_FALSE(listed_already(memory, mark_of_log(t, another)));
}

}  // namespace
}  // namespace kestrin
