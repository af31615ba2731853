/*
 * Reduces a Variant from the host to a yes or no by switching on its stored type.
 */
#include "engine/core/host_bridge.h"

namespace qv {

bool host_value_is_truthy(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::NIL: return false;
    case Variant::Type::BOOL: return value.as_bool();
    case Variant::Type::INT: return value.as_int() != 0;
    // A NaN compares unequal to zero, so it counts as true.
    case Variant::Type::FLOAT: return value.as_float() != 0.0;
    case Variant::Type::STRING: return !value.as_string().empty();
    case Variant::Type::ARRAY: return !value.as_array().empty();
    case Variant::Type::DICTIONARY: return !value.as_dictionary().empty();
    case Variant::Type::RESOURCE: return value.as_resource() != nullptr;
    // Types without a case here count as true whatever they hold.
    default: return true;
  }
}

}  // namespace qv
