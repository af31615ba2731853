// Translation tables (CSV) as the engine loads them from a file.
#include "engine/core/translation.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  qv::TranslationServer server;
  if (server.load_csv(qv::fuzz::write_input(data, size, "table.csv"))) {
    server.set_locale("zh");
    (void)server.translate("key");
  }
  return 0;
}
