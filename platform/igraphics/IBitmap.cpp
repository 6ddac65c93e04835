#include "IBitmap.h"

#include "IFont.h"
#include "IGraphicsResources.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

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
// and source scale. An entry is a decode that may still be running: the first
// request of a module starts decoding all of its images side by side, each on
// a thread of its own, so that an editor's first frame waits only for its
// largest image. The entries, and with them those threads (their futures join
// them), end with the library: at unload or at exit.
using BitmapKey = std::tuple<unsigned long long, std::string, int>;
using BitmapFuture = std::shared_future<std::shared_ptr<const IBitmap>>;

std::mutex& CacheMutex()
{
  static std::mutex m;
  return m;
}

std::map<BitmapKey, BitmapFuture>& BitmapCache()
{
  static std::map<BitmapKey, BitmapFuture> cache;
  return cache;
}

// (module's registration, target scale) whose images were started; under CacheMutex.
std::set<std::pair<unsigned long long, int>>& StartedModules()
{
  static std::set<std::pair<unsigned long long, int>> started;
  return started;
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

// Image types among the resources that the decoder reads.
bool IsImageType(const char* type)
{
  for (const char* t : {"PNG", "JPG", "JPEG", "BMP", "GIF", "TGA"})
    if (Upper(type ? type : "") == t)
      return true;
  return false;
}

// The request a resource answers: "BG@2X.PNG" -> stem "BG", extension ".PNG"
// (what NameAtScale puts together again at any scale).
void SplitResourceName(const std::string& name, std::string& stem, std::string& ext)
{
  const size_t dot = name.find_last_of('.');
  stem = dot == std::string::npos ? name : name.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : name.substr(dot);
  const size_t at = stem.find_last_of('@');
  if (at == std::string::npos || at + 2 >= stem.size() || std::tolower(static_cast<unsigned char>(stem.back())) != 'x')
    return;
  for (size_t i = at + 1; i + 1 < stem.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(stem[i])))
      return;
  stem.resize(at);
}

// A decode of a copy of the bytes (the module's table may be unregistered
// while it runs) on a thread of its own; decoded on the first get() instead
// when no thread can be started.
BitmapFuture StartDecode(const ResourceData& res, int scale, const std::string& resourceName)
{
  auto bytes = std::make_shared<const std::vector<unsigned char>>(res.data, res.data + res.size);
  auto decode = [bytes, scale, resourceName]() -> std::shared_ptr<const IBitmap> {
    try
    {
      std::shared_ptr<IBitmap> bitmap = DecodeBitmap(bytes->data(), bytes->size(), scale);
      if (bitmap)
        bitmap->resourceName = resourceName;
      return bitmap;
    }
    catch (...)
    {
      return nullptr;  // no memory for the pixels
    }
  };
  try
  {
    return std::async(std::launch::async, decode).share();
  }
  catch (const std::system_error&)
  {
    return std::async(std::launch::deferred, decode).share();
  }
}

// The scales a request tries at target scale t: t, then 3, 2 and 1 (t once).
std::vector<int> CandidateScales(int t)
{
  std::vector<int> scales{t};
  for (int s : {3, 2, 1})
    if (s != t)
      scales.push_back(s);
  return scales;
}

// Finds the resource a request of stem + ext at target scale t gets and
// starts decoding it unless the cache has it; returns its entry, empty when
// the module holds no such image. Under CacheMutex.
BitmapFuture FindOrStartDecode(void* moduleHandle, unsigned long long module, const std::string& stem,
                               const std::string& ext, int t)
{
  const std::string key = Lower(stem + ext);
  const std::string type = Upper(ext.empty() ? ext : ext.substr(1));
  auto& cache = BitmapCache();
  for (int scale : CandidateScales(t))
  {
    const std::string name = NameAtScale(stem, ext, scale);
    const ResourceData res = FindModuleResource(moduleHandle, name.c_str(), type.c_str());
    if (!res)
      continue;
    auto [it, added] = cache.try_emplace({module, key, scale});
    if (added)
      it->second = StartDecode(res, scale, name);
    return it->second;
  }
  return {};
}

// Starts decoding every image of the module as a request at target scale t
// would find it, once per module and target scale. Under CacheMutex.
void StartDecodingModuleImages(void* moduleHandle, unsigned long long module, int t)
{
  if (!StartedModules().insert({module, t}).second)
    return;
  std::set<std::string> requests;
  for (const EmbeddedResource& r : ListModuleResources(moduleHandle))
  {
    if (!r.name || !IsImageType(r.type))
      continue;
    std::string stem, ext;
    SplitResourceName(r.name, stem, ext);
    if (requests.insert(Lower(stem + ext)).second)
      FindOrStartDecode(moduleHandle, module, stem, ext, t);
  }
}

} // namespace

std::shared_ptr<IBitmap> DecodeBitmap(const unsigned char* data, size_t size, int sourceScale)
{
  if (sourceScale < 1)
    return nullptr;
  int w = 0, h = 0;
  DecodedPixels pixels = DecodeImageRGBA(data, size, w, h);
  if (!pixels)
    return nullptr;
  auto bitmap = std::make_shared<IBitmap>();
  bitmap->pixelWidth = w;
  bitmap->pixelHeight = h;
  bitmap->sourceScale = sourceScale;
  bitmap->rgba = IPixelBuffer(std::move(pixels), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* px = bitmap->rgba.data();
  for (size_t i = 0; i < bitmap->rgba.size(); i += 4)
  {
    const unsigned a = px[i + 3];
    if (a == 255)
      continue;
    for (int c = 0; c < 3; ++c)
      px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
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
  BitmapFuture entry;
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    if (const auto it = BitmapCache().find({module, key, t}); it != BitmapCache().end())
      entry = it->second;
    else
    {
      StartDecodingModuleImages(moduleHandle, module, t);
      const size_t dot = requested.find_last_of('.');
      const std::string stem = dot == std::string::npos ? requested : requested.substr(0, dot);
      const std::string ext = dot == std::string::npos ? std::string() : requested.substr(dot);
      entry = FindOrStartDecode(moduleHandle, module, stem, ext, t);
    }
  }
  if (!entry.valid())
    return {};
  // Waits, without the lock, for the decode to end.
  std::shared_ptr<const IBitmap> bitmap = entry.get();
  if (!bitmap)
  {
    // Not kept: data that does not decode gives nothing each time, and an
    // image that met a shortage of memory may decode later.
    std::lock_guard<std::mutex> lock(CacheMutex());
    std::erase_if(BitmapCache(), [&](const auto& e) {
      return std::get<0>(e.first) == module && std::get<1>(e.first) == key &&
             e.second.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !e.second.get();
    });
    return {};
  }
  return IBitmapHandle(std::move(bitmap), nFrames, framesAreHorizontal);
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
