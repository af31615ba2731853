// PNG and JPEG images as texture files are decoded.
#include "engine/render/texture.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  std::string error;
  if (auto image = qv::Image::load_from_memory(data, size, error)) (void)image->get_pixel(0, 0);
  return 0;
}
