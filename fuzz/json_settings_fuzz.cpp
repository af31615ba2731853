// JSON text and its conversion into setting values of every kind scene and settings files use.
#include <string_view>

#include "engine/core/json.h"
#include "engine/core/variant_json.h"
#include "fuzz/fuzz_support.h"

// Parses the input, checks that the printed form of the value parses again, then converts the root
// and its direct children to each kind in a table and back to JSON. Input that does not parse ends
// early, and conversions that are refused are simply passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  qv::JsonParseResult parsed = qv::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok) return 0;
  std::string printed = qv::print_json(parsed.value);
  if (!qv::parse_json(printed).ok) __builtin_trap();  // what the printer writes must read back
  using T = qv::Variant::Type;
  static const T kinds[] = {T::NIL,     T::BOOL,    T::INT,     T::FLOAT,   T::STRING, T::VECTOR2,
                            T::VECTOR3, T::COLOR,   T::RECT2,   T::TRANSFORM3D, T::NODE_PATH};
  auto convert = [](const nlohmann::json& value) {
    for (T kind : kinds) {
      qv::Variant out;
      std::string error;
      qv::PropertyType type{kind};
      if (qv::variant_from_json(value, type, out, error, nullptr)) (void)qv::variant_to_json(out);
    }
    qv::PropertyType list{T::ARRAY, T::INT};
    qv::Variant out;
    std::string error;
    (void)qv::variant_from_json(value, list, out, error, nullptr);
  };
  convert(parsed.value);
  // Arrays and objects are opened one level deep: [1, [2]] converts 1 and [2], but not the inner
  // 2.
  if (parsed.value.is_structured())
    for (const auto& item : parsed.value) convert(item);
  return 0;
}
