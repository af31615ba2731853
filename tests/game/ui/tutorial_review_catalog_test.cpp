// The card table: the step lists per mode and copies that leave the tables untouched.
#include <gtest/gtest.h>

#include "game/ui/tutorial_review_catalog.h"

namespace qv {
namespace {

// The lists are compared in order, since their order is the order of the cards. Desktop steps
// leave out reset_button, and the formal review has it but leaves out help.
TEST(TutorialReviewCatalog, StepListsAndTranslationTables) {
  using C = TutorialReviewCatalog;
  EXPECT_EQ(C::MOBILE_TUTORIAL_STEP_CARD_KEYS,
            (std::vector<std::string>{"look", "aim", "pitch", "jump", "board", "hint_button", "reset_button", "help"}));
  EXPECT_EQ(C::DESKTOP_TUTORIAL_STEP_CARD_KEYS,
            (std::vector<std::string>{"look", "aim", "pitch", "jump", "board", "hint_button", "help"}));
  EXPECT_EQ(C::formal_review_card_keys(),
            (std::vector<std::string>{"look", "aim", "pitch", "jump", "board", "hint_button", "reset_button"}));
  const auto mobile = C::translation_keys(true), desktop = C::translation_keys(false);
  // Both tables have nine entries although the desktop tour has seven steps: reset_button and
  // bottom have desktop texts as well.
  EXPECT_EQ(mobile.size(), 9u);
  EXPECT_EQ(desktop.size(), 9u);
  EXPECT_EQ(mobile.at("aim"), "TUTORIAL_MOBILE_CARD_AIM_DRAG");
  EXPECT_EQ(desktop.at("aim"), "TUTORIAL_DESKTOP_CARD_AIM");
  EXPECT_EQ(desktop.at("reset_button"), "TUTORIAL_DESKTOP_CARD_RESET_BUTTON");
  EXPECT_EQ(desktop.at("bottom"), "TUTORIAL_DESKTOP_BOTTOM_HINT");
  // count is used because at would throw for an absent key.
  EXPECT_EQ(mobile.count("kick"), 0u) << "the view's own kick card has no key";
}

// Empties one returned list and overwrites one entry of a returned table, then calls the accessors
// again. The fresh results must still have seven keys and the original look text.
TEST(TutorialReviewCatalog, ChangedCopiesLeaveTheTablesAlone) {
  auto keys = TutorialReviewCatalog::formal_review_card_keys();
  keys.clear();
  EXPECT_EQ(TutorialReviewCatalog::formal_review_card_keys().size(), 7u);
  auto table = TutorialReviewCatalog::translation_keys(true);
  table["look"] = "CHANGED";
  EXPECT_EQ(TutorialReviewCatalog::translation_keys(true).at("look"), "TUTORIAL_MOBILE_CARD_LOOK");
}

}  // namespace
}  // namespace qv
