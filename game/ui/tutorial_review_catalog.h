#pragma once
/// The table of the controls-explanation cards: their keys, the step lists of the tour and the
/// review in touch and desktop mode, and each card's body translation key per mode.

#include <map>
#include <string>
#include <vector>

namespace qv {

class TutorialReviewCatalog {
 public:
  static constexpr const char* CARD_LOOK = "look";
  static constexpr const char* CARD_AIM = "aim";
  static constexpr const char* CARD_PITCH = "pitch";
  static constexpr const char* CARD_JUMP = "jump";
  static constexpr const char* CARD_BOARD = "board";
  static constexpr const char* CARD_HINT_BUTTON = "hint_button";
  static constexpr const char* CARD_RESET_BUTTON = "reset_button";
  static constexpr const char* CARD_HELP = "help";
  /// A bottom tip card that is never shown.
  static constexpr const char* CARD_BOTTOM = "bottom";

  static const std::vector<std::string> MOBILE_TUTORIAL_STEP_CARD_KEYS;
  static const std::vector<std::string> DESKTOP_TUTORIAL_STEP_CARD_KEYS;
  /// Card key to body translation key, nine entries each (reset_button and bottom included).
  static const std::map<std::string, std::string> MOBILE_TRANSLATION_KEYS;
  static const std::map<std::string, std::string> DESKTOP_TRANSLATION_KEYS;

  /// A copy of the formal review's cards (the mobile step list without help).
  static std::vector<std::string> formal_review_card_keys();
  /// A copy of the mode's translation table.
  static std::map<std::string, std::string> translation_keys(bool uses_mobile_mode);

  TutorialReviewCatalog() = delete;

 private:
  static const std::vector<std::string> FORMAL_REVIEW_CARD_KEYS;
};

}  // namespace qv
