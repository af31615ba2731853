#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_21_shy_goal_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

TEST(Level21Probe, Roll) {
  test::LevelSession session{"scenes/levels/level_21_shy_goal"};
  ASSERT_TRUE(session.booted());
  for (double charge : {0.02, 0.1, 0.2, 0.4}) {
    session.reset_level();
    const Vector3 side{30, 0, 3};  // kick sideways along the pitch, away from both goals
    ASSERT_TRUE(session.kick_toward(side, charge));
    const Vector3 start = session.ball()->get_global_position();
    for (int i = 0; i < 600; ++i) {
      session.step(1);
      if (i % 15 == 0) {
        RigidBody3D* b = session.ball();
        Vector3 v = b->get_linear_velocity();
        std::printf("charge %.2f t %.2f dist %.2f v %.2f spin %.2f\n", charge, i / 60.0,
                    glm::length(b->get_global_position() - start), glm::length(Vector3(v.x, 0, v.z)),
                    glm::length(b->get_angular_velocity()));
        if (glm::length(v) < 0.05f) break;
      }
    }
  }
}

}  // namespace
}  // namespace qv
