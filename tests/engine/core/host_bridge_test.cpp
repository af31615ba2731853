// The host bridge access of a tree and how host answers count as true.
#include <gtest/gtest.h>

#include "engine/core/display_server.h"
#include "engine/core/host_bridge.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {
namespace {

TEST(HostBridgeTest, HostAnswersCountAsTrueLikeScriptValues) {
  struct Case {
    Variant value;
    bool truthy;
  };
  // Containers count by size and not by content: an array holding a single 0 is true, an empty one
  // is false. Negative numbers are true as well.
  const Case cases[] = {
      {Variant(), false},          {Variant(false), false},      {Variant(true), true},
      {Variant(0), false},         {Variant(-2), true},          {Variant(0.0), false},
      {Variant(0.5), true},        {Variant(""), false},         {Variant("wechat_minigame"), true},
      {Variant(Array{}), false},   {Variant(Array{Variant(0)}), true},
      {Variant(Dictionary{}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(host_value_is_truthy(c.value), c.truthy) << c.value.as_string();
}

TEST(HostBridgeTest, TreesHaveNoBridgeUntilOneIsInstalledAndCallbacksRunTheirHandler) {
  SceneTree tree;
  EXPECT_EQ(tree.extension<HostBridgeAccess>().get_bridge(), nullptr);
  int calls = 0;
  HostCallback callback([&](const Array& args) {
    // Adding the argument count checks two things at once: a total of 2 means one call that
    // received both arguments, while a second such call would make it 4.
    calls += int(args.size());
    return Variant(true);
  });
  EXPECT_TRUE(callback.call({Variant(1), Variant(2)}).as_bool());
  EXPECT_EQ(calls, 2);
  // A callback without a handler can still be called and answers nil.
  EXPECT_TRUE(HostCallback().call().is_nil());
}

}  // namespace
}  // namespace qv
