#include "IBitmap.h"

#include "IFont.h"
#include "IGraphicsResources.h"

#include <stb_image.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

namespace iplug::igraphics {

IBitmapHandle::IBitmapHandle(std::shared_ptr<const IBitmap> bitmap, int nFrames, bool framesAreHorizontal)
  : mBitmap(std::move(bitmap)), mN(nFrames < 1 ? 1 : nFrames), mHorizontal(framesAreHorizontal)
{
}

namespace {

std::string Lower(const std::string& s)
{
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(const std::string& s)
{
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Decoded images by the module's registration, requested name (without case)
// and source scale.
using BitmapKey = std::tuple<unsigned long long, std::string, int>;

std::mutex& CacheMutex()
{
  static std::mutex m;
  return m;
}

std::map<BitmapKey, std::shared_ptr<const IBitmap>>& BitmapCache()
{
  static std::map<BitmapKey, std::shared_ptr<const IBitmap>> cache;
  return cache;
}

std::map<std::string, std::shared_ptr<const IFont>>& FontCache()
{
  static std::map<std::string, std::shared_ptr<const IFont>> cache;
  return cache;
}

// The resource name for a scale: the plain name at 1, "%s@%dx%s" above.
std::string NameAtScale(const std::string& stem, const std::string& ext, int scale)
{
  if (scale == 1)
    return stem + ext;
  char buf[32];
  std::snprintf(buf, sizeof(buf), "@%dx", scale);
  return stem + buf + ext;
}

} // namespace

std::shared_ptr<IBitmap> DecodeBitmap(const unsigned char* data, size_t size, int sourceScale)
{
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX) || sourceScale < 1)
    return nullptr;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels)
    return nullptr;
  auto bitmap = std::make_shared<IBitmap>();
  bitmap->pixelWidth = w;
  bitmap->pixelHeight = h;
  bitmap->sourceScale = sourceScale;
  bitmap->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  for (size_t i = 0; i < bitmap->rgba.size(); i += 4)
  {
    const unsigned a = bitmap->rgba[i + 3];
    if (a == 255)
      continue;
    for (int c = 0; c < 3; ++c)
      bitmap->rgba[i + c] = static_cast<uint8_t>((bitmap->rgba[i + c] * a + 127) / 255);
  }
  return bitmap;
}

IBitmapHandle LoadBitmapStrip(void* moduleHandle, const char* name, int nFrames, bool framesAreHorizontal,
                              int targetScale, float screenScale)
{
  if (!name || !*name)
    return {};
  int t = targetScale;
  if (t <= 0)
    t = std::isfinite(screenScale) && screenScale > 1.f && screenScale < 16.f
          ? static_cast<int>(std::ceil(screenScale))
          : 1;

  const unsigned long long module = ModuleResourcesSerial(moduleHandle);
  if (module == 0)
    return {};
  const std::string requested(name);
  const std::string key = Lower(requested);
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = BitmapCache();
  if (const auto it = cache.find({module, key, t}); it != cache.end())
    return IBitmapHandle(it->second, nFrames, framesAreHorizontal);

  const size_t dot = requested.find_last_of('.');
  const std::string stem = dot == std::string::npos ? requested : requested.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : requested.substr(dot);
  const std::string type = Upper(ext.empty() ? ext : ext.substr(1));

  int candidates[4] = {t, 3, 2, 1};
  for (int i = 0; i < 4; ++i)
  {
    const int scale = candidates[i];
    if (i > 0 && scale == t)
      continue;
    const ResourceData res = FindModuleResource(moduleHandle, NameAtScale(stem, ext, scale).c_str(), type.c_str());
    if (!res)
      continue;
    if (const auto it = cache.find({module, key, scale}); it != cache.end())
      return IBitmapHandle(it->second, nFrames, framesAreHorizontal);
    std::shared_ptr<IBitmap> bitmap = DecodeBitmap(res.data, res.size, scale);
    if (!bitmap)
      return {};
    bitmap->resourceName = NameAtScale(stem, ext, scale);
    cache[{module, key, scale}] = bitmap;
    return IBitmapHandle(std::move(bitmap), nFrames, framesAreHorizontal);
  }
  return {};
}

bool IFont::Init(const unsigned char* data, size_t size)
{
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
    return false;
  mData.assign(data, data + size);
  const int offset = stbtt_GetFontOffsetForIndex(mData.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&mInfo, mData.data(), offset))
    return false;
  stbtt_GetFontVMetrics(&mInfo, &mAscent, &mDescent, &mLineGap);
  return true;
}

bool LoadFontResource(void* moduleHandle, const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& fonts = FontCache();
  if (fonts.count(fontID))
    return true;
  const std::string file(fileName);
  const size_t dot = file.find_last_of('.');
  const std::string type = dot == std::string::npos ? std::string() : Upper(file.substr(dot + 1));
  const ResourceData res = FindModuleResource(moduleHandle, fileName, type.c_str());
  if (!res)
    return false;
  auto font = std::make_shared<IFont>();
  if (!font->Init(res.data, res.size))
    return false;
  fonts[fontID] = std::move(font);
  return true;
}

std::shared_ptr<const IFont> FindFont(const char* fontID)
{
  if (!fontID)
    return nullptr;
  std::lock_guard<std::mutex> lock(CacheMutex());
  const auto it = FontCache().find(fontID);
  return it == FontCache().end() ? nullptr : it->second;
}

} // namespace iplug::igraphics
