// project.json: every section read into settings, and errors that name the file and line.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/core/project_settings.h"

namespace qv {
namespace {

// Feeds project descriptions to ProjectSettings, as inline JSON text or as files on disk, and
// checks both outcomes. On success the parser returns an object whose typed fields hold the
// sections, with the whole document kept in raw. On failure it returns null and fills the caller's
// error string with the file name, a line number counted from 1 and the reason. The first test
// reads one document with every section and passes its input actions on to an InputMap, the middle
// ones cover key names and refused values, and the last loads the repository's own project file.
TEST(ProjectSettingsTest, ReadsEverySection) {
  const char* text = R"({
	"application": {"name": "Test", "main_scene": "scenes/ui/main_menu"},
	"services": [{"name": "SaveStorage", "type": "SaveStorage"}, {"name": "SceneTransition", "scene": "scenes/app/scene_transition"}],
	"input": {
		"jump": {"deadzone": 0.3, "events": [{"key": "space"}, {"joy_button": 0}]},
		"kick": {"events": [{"mouse_button": "left"}, {"key": "F"}]},
		"move_forward": {"events": [{"key": "up"}, {"joy_axis": 1, "sign": -1}]}
	},
	"audio_buses": [{"name": "Master"}, {"name": "Music", "volume_db": -6, "mute": true}],
	"physics": {"ticks_per_second": 120, "gravity": 9.5, "default_linear_damp": 0.25, "default_angular_damp": 0},
	"display": {"width": 800, "height": 600},
	"custom": {"x": 1}
})";
  std::string error;
  auto p = ProjectSettings::parse(text, "project.json", error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->application_name, "Test");
  EXPECT_EQ(p->main_scene, "scenes/ui/main_menu");
  ASSERT_EQ(p->services.size(), 2u);
  EXPECT_EQ(p->services[0].name, "SaveStorage");
  EXPECT_EQ(p->services[0].type, "SaveStorage");
  EXPECT_EQ(p->services[1].scene, "scenes/app/scene_transition");
  ASSERT_EQ(p->input_actions.size(), 3u);
  const InputActionEntry& jump = p->input_actions[0];
  EXPECT_EQ(jump.name, "jump");
  EXPECT_FLOAT_EQ(jump.deadzone, 0.3f);
  ASSERT_EQ(jump.bindings.size(), 2u);
  EXPECT_EQ(jump.bindings[0].kind, InputBinding::Kind::KEY);
  EXPECT_EQ(jump.bindings[0].code, SDLK_SPACE);
  EXPECT_EQ(jump.bindings[1].kind, InputBinding::Kind::JOY_BUTTON);
  const InputActionEntry& kick = p->input_actions[1];
  // The "kick" action gives no deadzone, so this is the default.
  EXPECT_FLOAT_EQ(kick.deadzone, 0.5f);
  EXPECT_EQ(kick.bindings[0].kind, InputBinding::Kind::MOUSE_BUTTON);
  EXPECT_EQ(kick.bindings[0].code, int(MouseButton::LEFT));
  // The document says "F" in upper case, yet the code is the one for the plain letter key.
  EXPECT_EQ(kick.bindings[1].code, SDLK_f);
  const InputActionEntry& fwd = p->input_actions[2];
  EXPECT_EQ(fwd.bindings[0].code, SDLK_UP);
  EXPECT_EQ(fwd.bindings[1].kind, InputBinding::Kind::JOY_AXIS);
  EXPECT_EQ(fwd.bindings[1].code, 1);
  // For an axis, code holds the axis number and the direction is kept apart in axis_sign, so
  // "move_forward" answers to the negative half of axis 1.
  EXPECT_EQ(fwd.bindings[1].axis_sign, -1);
  ASSERT_EQ(p->audio_buses.size(), 2u);
  EXPECT_EQ(p->audio_buses[0].send, "");
  // Neither bus names a send in the document. The first gets none, while the one after it goes to
  // "Master".
  EXPECT_EQ(p->audio_buses[1].send, "Master");
  EXPECT_FLOAT_EQ(p->audio_buses[1].volume_db, -6.0f);
  EXPECT_TRUE(p->audio_buses[1].mute);
  EXPECT_EQ(p->physics_ticks_per_second, 120);
  EXPECT_FLOAT_EQ(p->gravity, 9.5f);
  EXPECT_FLOAT_EQ(p->default_linear_damp, 0.25f);
  EXPECT_FLOAT_EQ(p->default_angular_damp, 0.0f);
  EXPECT_EQ(p->window_size, Vector2i(800, 600));
  // A section the parser has no field for is not an error and can be read from raw. Inside an
  // input action an unknown key is refused, as the "misspelt key" case below shows.
  EXPECT_EQ(p->raw["custom"]["x"], 1);

  InputMap map;
  p->apply_input_map(map);
  EXPECT_TRUE(map.has_action("move_forward"));
  // Both bindings of "kick" arrive, the mouse button as well as the key.
  EXPECT_EQ(map.action_get_bindings("kick").size(), 2u);
}

TEST(ProjectSettingsTest, KeyNamesMapToKeyCodes) {
  // A code of 0 marks a name that maps to no key, such as "f13", the empty name or "ab". Letters
  // match in either case, and "shift", "ctrl" and "alt" give the left-hand keys.
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"a", SDLK_a}, {"Z", SDLK_z}, {"0", SDLK_0},        {"9", SDLK_9},          {"space", SDLK_SPACE},
               {"escape", SDLK_ESCAPE}, {"enter", SDLK_RETURN}, {"tab", SDLK_TAB}, {"shift", SDLK_LSHIFT},
               {"ctrl", SDLK_LCTRL}, {"alt", SDLK_LALT},         {"left", SDLK_LEFT}, {"right", SDLK_RIGHT},
               {"up", SDLK_UP},       {"down", SDLK_DOWN},       {"f1", SDLK_F1},    {"f12", SDLK_F12},
               {"f13", 0},            {"", 0},                   {"ab", 0}};
  for (const Case& c : cases) EXPECT_EQ(ProjectSettings::keycode_from_name(c.name), c.code) << c.name;
}

TEST(ProjectSettingsTest, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* label;
    const char* text;
    const char* expected;  // the start of the error
  } cases[] = {
      {"syntax", "{\n\t\"physics\": {\n\t\t\"gravity\": ,\n\t}\n}", "project.json:3: "},
      {"unknown key name", "{\n\t\"input\": {\n\t\t\"jump\": {\"events\": [\n\t\t\t{\"key\": \"hyper\"}]}\n\t}\n}",
       "project.json:4: unknown key name 'hyper' in 'jump'"},
      {"rate not whole", "{\n\t\"physics\": {\n\t\t\"ticks_per_second\": 0\n\t}\n}",
       "project.json:3: \"ticks_per_second\" must be a whole number from 1 to 1000"},
      {"service without kind", "{\n\t\"services\": [\n\t\t{\"name\": \"Nothing\"}\n\t]\n}",
       "project.json:3: service 'Nothing' needs exactly one of"},
      {"axis sign", "{\"input\": {\"move\": {\"events\": [{\"joy_axis\": 1, \"sign\": 2}]}}}",
       "project.json:1: \"sign\" must be 1 or -1"},
      {"two inputs in one event", "{\"input\": {\"move\": {\"events\": [{\"key\": \"w\", \"joy_button\": 1}]}}}",
       "project.json:1: unexpected \"joy_button\""},
      {"misspelt key", "{\n\t\"input\": {\n\t\t\"jump\": {\n\t\t\t\"deadzon\": 0.2\n\t\t}\n\t}\n}",
       "project.json:4: unknown key 'deadzon'"},
      {"negative damping", "{\n\t\"physics\": {\n\t\t\"default_angular_damp\": -1\n\t}\n}",
       "project.json:3: \"default_angular_damp\" must be a number of at least 0"},
      {"section type", "{\n\"display\": [800, 600]\n}", "project.json:2: \"display\" must be an object"},
      {"not an object", "[1]", "project.json:1: the project must be a JSON object"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ProjectSettings::parse(c.text, "project.json", error), nullptr) << c.label;
    // rfind with position 0 can only match at the very start, so this is a prefix test. The
    // "syntax" case uses that to fix the file and line while leaving the rest of the message open.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.label << ": " << error;
  }
  std::string error;
  // A file that can't be opened also gives null and an error. There is no line to name, so only
  // the path is looked for.
  EXPECT_EQ(ProjectSettings::load_file("/nonexistent/project.json", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/project.json"), std::string::npos);
}

TEST(ProjectSettingsTest, ValuesBeyondTheirTypesRangeAreRefusedNamingTheKey) {
  // Each would otherwise wrap to a wrong whole number or become an infinity.
  const std::pair<const char*, const char*> cases[] = {
      {"ticks_beyond_int.json", ":3: \"ticks_per_second\" must be a whole number from 1 to 1000"},
      {"width_beyond_int.json", ":3: \"width\" must be a whole number from 1 to 16384"},
      {"height_wraps_to_positive.json", ":4: \"height\" must be a whole number from 1 to 16384"},
      {"gravity_beyond_float.json", ":3: \"gravity\" is out of range"},
      {"volume_beyond_float.json", ":3: \"volume_db\" is out of range"},
      {"joy_button_beyond_int.json", ":3: \"joy_button\" must be a button number"},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    // The path is built from the source folder set at build time, so the test doesn't depend on
    // the directory it is run from.
    const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/tests/engine/core/fixtures/project/" + file;
    std::string error;
    EXPECT_EQ(ProjectSettings::load_file(path, error), nullptr);
    // Unlike the prefix test above, this compares the whole message: the full path as it was
    // passed in, then the line, then the reason with nothing after it.
    EXPECT_EQ(error, path + expected);
  }
}

TEST(ProjectSettingsTest, TheRepositoryProjectLoads) {
  std::string error;
  auto p = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  // Stops the test on null, before p is used below, and prints the parser's own message, which
  // names the file and line at fault.
  ASSERT_NE(p, nullptr) << error;
  EXPECT_FALSE(p->input_actions.empty());
}

}  // namespace
}  // namespace qv
