/*
 * Checks that connect_once treats a listener and a method as one pair: a repeated call is refused,
 * another method is accepted, and a disconnect frees the pair.
 */
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"

namespace qv {
namespace {

class Listener : public Node {
 public:
  int calls = 0;
  int other_calls = 0;
  void on_event(int) { ++calls; }
  void on_other(int) { ++other_calls; }
};

TEST(SignalConnectOnce, ConnectsAMemberOnlyUntilItIsDisconnected) {
  Signal<int> signal;
  Listener listener;
  EXPECT_TRUE(signal.connect_once(&listener, &Listener::on_event));
  EXPECT_FALSE(signal.connect_once(&listener, &Listener::on_event)) << "a second call is a no-op";
  EXPECT_TRUE(signal.connect_once(&listener, &Listener::on_other)) << "another method is another pair";
  signal.emit(1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.other_calls, 1);

  signal.disconnect(&listener, &Listener::on_event);
  EXPECT_TRUE(signal.connect_once(&listener, &Listener::on_event)) << "connects again after a disconnect";
  // The count goes from 1 to 2 and not to 3, so reconnecting left a single connection.
  signal.emit(2);
  EXPECT_EQ(listener.calls, 2);
}

}  // namespace
}  // namespace qv
