#include "engine/core/translation.h"

namespace qv {

void TranslationServer::add_message(const std::string& locale, const std::string& key, const std::string& text) {
  _tables[locale][key] = text;
}

bool TranslationServer::load_csv(const std::string& /*path*/) { return false; }

void TranslationServer::load_folder(const std::string& /*folder*/) {}

void TranslationServer::set_locale(const std::string& locale) {
  if (locale == _locale) return;
  _locale = locale;
  locale_changed.emit();
}

std::string TranslationServer::translate(const std::string& key) const {
  auto lookup = [&](const std::string& locale) -> const std::string* {
    auto t = _tables.find(locale);
    if (t == _tables.end()) return nullptr;
    auto m = t->second.find(key);
    return m == t->second.end() ? nullptr : &m->second;
  };
  if (const std::string* s = lookup(_locale)) return *s;
  std::string language = _locale.substr(0, _locale.find_first_of("_-"));
  if (const std::string* s = lookup(language)) return *s;
  return key;
}

bool TranslationServer::has_message(const std::string& key) const { return translate(key) != key; }

}  // namespace qv
