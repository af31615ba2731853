/*
 * Checks the helpers that turn a found node into an interface pointer, and the error each failing
 * step logs. The table drives offered_operation directly, then the second test reaches it through
 * a path lookup and a service lookup. An empty message means that step fails silently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/gameplay/offered_operation.h"

namespace qv {
namespace {

class RearmableNode : public Node, public Rearmable {
 public:
  void reset_trigger() override {}
};

TEST(OfferedOperation, LogsTheMessageOfTheStepThatFails) {
  Node plain;
  RearmableNode offering;
  struct Case {
    const char* what;
    Node* found;
    std::string missing;
    std::string lacks;
    bool offered;
    // The whole log is compared, so a row also fails on an extra message. A null node must log
    // only the missing text, not the lacks text as well.
    std::vector<std::string> errors;
  } cases[] = {
      {"offered", &offering, "missing", "lacks", true, {}},
      {"absent", nullptr, "missing", "lacks", false, {"missing"}},
      {"another kind", &plain, "missing", "lacks", false, {"lacks"}},
      {"absent, silent", nullptr, "", "lacks", false, {}},
      {"another kind, silent", &plain, "missing", "", false, {}},
      {"a percent sign is text", nullptr, "100% missing", "", false, {"100% missing"}},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps one row's errors out of the next.
    LogCapture log;
    Rearmable* result = offered_operation<Rearmable>(c.found, c.missing, c.lacks);
    EXPECT_EQ(result != nullptr, c.offered) << c.what;
    EXPECT_EQ(log.errors(), c.errors) << c.what;
  }
}

TEST(OfferedOperation, FindsNodesByPathAndServicesOutsideATreeAsMissing) {
  Node root;
  auto* child = root.create_child<RearmableNode>("Volume");
  LogCapture log;
  EXPECT_EQ(find_node_offering<Rearmable>(root, NodePath("Volume"), "missing", "lacks"), child);
  EXPECT_EQ(find_node_offering<Rearmable>(root, NodePath("Nowhere"), "missing", "lacks"), nullptr);
  // The root is in no tree, so the lookup must end in the missing message and null.
  EXPECT_EQ(find_service_offering<Rearmable>(root, "Store", "no service", "lacks"), nullptr);
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"missing", "no service"}));
}

}  // namespace
}  // namespace qv
