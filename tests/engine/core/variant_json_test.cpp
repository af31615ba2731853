// Typed values to JSON and back: every form a scene file may use.
#include <gtest/gtest.h>

#include "engine/core/class_registry.h"
#include "engine/core/variant_json.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// Leaves the class name empty and gives no enum entries; rows that need either write the braces
// out themselves. The element type is passed for ARRAY rows only.
PropertyType of(Variant::Type t, Variant::Type element = Variant::Type::NIL) { return {t, element, ""}; }

TEST(VariantJsonTest, ValuesRoundTripThroughTheirJsonForm) {
  // Three different angles give a basis that is not symmetric, so swapped rows and columns would
  // show up as a different value.
  Transform3D t(basis_from_euler({0.1f, 0.2f, 0.3f}), {1.5f, -2, 3});
  struct Case {
    const char* label;
    PropertyType type;
    Variant value;
  } cases[] = {
      {"bool", of(Variant::Type::BOOL), true},
      {"integer", of(Variant::Type::INT), int64_t(-7)},
      {"real", of(Variant::Type::FLOAT), 0.25},
      {"text", of(Variant::Type::STRING), std::string("\xe5\x85\xb3\xe5\x8d\xa1")},
      {"node path", of(Variant::Type::NODE_PATH), NodePath("../Ball")},
      {"vector2", of(Variant::Type::VECTOR2), Vector2(1, -2)},
      {"vector3", of(Variant::Type::VECTOR3), Vector3(0.1f, 0.2f, 0.3f)},
      {"colour", of(Variant::Type::COLOR), Color(0.1f, 0.2f, 0.3f, 0.4f)},
      {"rect", of(Variant::Type::RECT2), Rect2(1, 2, 3, 4)},
      {"transform", of(Variant::Type::TRANSFORM3D), t},
      {"list of vectors", of(Variant::Type::ARRAY, Variant::Type::VECTOR3), Array{Vector3(1, 2, 3), Vector3(4, 5, 6)}},
      {"dictionary", of(Variant::Type::DICTIONARY), Dictionary{{"a", int64_t(1)}, {"b", std::string("x")}}},
  };
  for (const Case& c : cases) {
    // The JSON form does not carry the type: [0.1, 0.2, 0.3] could be a vector3 or an rgb colour.
    // That is why the way back is given c.type.
    Json j = variant_to_json(c.value);
    Variant back;
    std::string error;
    // A failed parse ends the test here, so the comparison below does not run on a value that was
    // not filled in.
    ASSERT_TRUE(variant_from_json(j, c.type, back, error, nullptr)) << c.label << ": " << error;
    EXPECT_EQ(back, c.value) << c.label << " via " << j.dump();
  }
  // Widened to double and printed in full, 0.1f would read 0.10000000149011612. The expected text
  // needs the shortest decimal that still gives the same float.
  EXPECT_EQ(variant_to_json(Vector3(0.1f, 0, 0)).dump(), "[0.1,0.0,0.0]") << "floats at their own precision";
}

TEST(VariantJsonTest, AlternativeFormsAndRejections) {
  struct Case {
    const char* label;
    PropertyType type;
    const char* json;
    bool ok;
    // Compared only when ok is true, so the rejected rows leave it empty.
    Variant expected;
  } cases[] = {
      {"whole real as integer", of(Variant::Type::INT), "3.0", true, int64_t(3)},
      {"integer as real", of(Variant::Type::FLOAT), "2", true, 2.0},
      {"rgb colour", of(Variant::Type::COLOR), "[1, 0.5, 0]", true, Color(1, 0.5f, 0, 1)},
      {"hex colour", of(Variant::Type::COLOR), "\"#00ff00\"", true, Color(0, 1, 0, 1)},
      {"enum by number", {Variant::Type::INT, Variant::Type::NIL, "", {{"A", 0}, {"B", 5}}}, "5", true, int64_t(5)},
      {"enum by name", {Variant::Type::INT, Variant::Type::NIL, "", {{"A", 0}, {"B", 5}}}, "\"B\"", true, int64_t(5)},
      {"null resource", {Variant::Type::RESOURCE, Variant::Type::NIL, "Resource"}, "null", true, Variant()},
      {"enum number outside", {Variant::Type::INT, Variant::Type::NIL, "", {{"A", 0}}}, "3", false, {}},
      {"bad hex", of(Variant::Type::COLOR), "\"#12345\"", false, {}},
      {"number as bool", of(Variant::Type::BOOL), "1", false, {}},
      {"text as path list", of(Variant::Type::ARRAY, Variant::Type::NODE_PATH), "[\"a\", 1]", false, {}},
      {"transform with stray key", of(Variant::Type::TRANSFORM3D), "{\"origin\": [0, 0, 0], \"scale\": [1, 1, 1]}", false, {}},
      {"resource without loader", {Variant::Type::RESOURCE, Variant::Type::NIL, "Resource"}, "\"a.png\"", false, {}},
  };
  for (const Case& c : cases) {
    Variant out;
    std::string error;
    // Json::parse throws on malformed text, so each row has to be valid JSON; the rejections
    // tested here come from the conversion to the type. The null last argument is what the
    // "resource without loader" row relies on.
    bool ok = variant_from_json(Json::parse(c.json), c.type, out, error, nullptr);
    EXPECT_EQ(ok, c.ok) << c.label << ": " << error;
    if (ok) {
      EXPECT_EQ(out, c.expected) << c.label;
    } else {
      // A rejection must also say why, since callers get the reason through this string.
      EXPECT_FALSE(error.empty()) << c.label;
    }
  }
}

}  // namespace
}  // namespace qv
