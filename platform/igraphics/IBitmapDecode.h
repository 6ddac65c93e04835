#pragma once
// Image decoding into pixel memory of its own (any thread; decodes run side by
// side). A strip of an editor is tens of megabytes: taken a page at a time,
// fresh memory costs more than the decode itself, so large blocks come in
// huge pages where the system offers them.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace iplug::igraphics {

// Frees what DecodeImageRGBA returned.
struct DecodedPixelsFree
{
  void operator()(uint8_t* pixels) const;
};
using DecodedPixels = std::unique_ptr<uint8_t[], DecodedPixelsFree>;

// Decodes PNG (or any format stb_image reads) into straight RGBA, rows top to
// bottom, w x h pixels. Null when the data does not decode or memory is short.
DecodedPixels DecodeImageRGBA(const unsigned char* data, size_t size, int& w, int& h);

} // namespace iplug::igraphics
