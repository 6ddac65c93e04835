#pragma once
// The interface between a host and an effect's editor object.

#include "AAX.h"
#include "ACF.h"

struct AAX_Point
{
  float vert; // points
  float horz;
};

class AAX_IACFEffectGUI : public IACFUnknown
{
public:
  // Host thread: the effect's parameters object this editor belongs to.
  virtual AAX_Result Initialize(IACFUnknown* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // UI thread: opens the editor's view inside the host's native window, and closes it.
  virtual AAX_Result CreateViewContainer(int32_t viewType, void* nativeView) = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  // The size of the editor's view, in the host window's points (pixels at a
  // screen scale of 1); a host sizes the window it opens the view in from it.
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
};
inline constexpr acfIID IID_IAAXEffectGUIV1{0x41415847, 0x0001, 0x0001, {'A', 'A', 'X', 'E', 'G', 'U', 'I', '1'}};

// Offered by the editor objects of this build for a host without a display
// (batch rendering, snapshots): the view opened with no native window, drawn
// into memory. Query it from the editor object after Initialize.
class AAX_IACFEffectGUI_Offscreen : public IACFUnknown
{
public:
  // UI thread: opens the view off screen on a display of screenScale pixels
  // per point (finite, > 0). DeleteViewContainer closes it.
  virtual AAX_Result CreateOffscreenView(float screenScale) = 0;
  // UI thread: draws the open view and gives its size in pixels and, when rgba
  // is not null and capacity (bytes) holds width x height x 4, its pixels as
  // 8-bit straight-alpha RGBA, rows top to bottom.
  virtual AAX_Result GetOffscreenViewPixels(int32_t* widthPx, int32_t* heightPx, uint8_t* rgba,
                                            int64_t capacity) = 0;
};
inline constexpr acfIID IID_IAAXEffectGUIOffscreenV1{
  0x41415847, 0x0001, 0x0002, {'A', 'A', 'X', 'E', 'G', 'O', 'F', '1'}};
