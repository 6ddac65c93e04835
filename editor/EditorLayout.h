#pragma once
// The plug-in's editor: the graphics context for one opening and the layout of
// the bitmap panel on it. Both run on the UI thread, once per opening, driven
// by the editor delegate (mGraphicsFactory, then mLayoutCallback).

#include "EditorControls.h"

#include <IGEditorDelegate.h>
#include <IGraphics.h>

inline constexpr int kEditorFps = 60;              // frame rate of the graphics context
inline constexpr float kEditorInitialScale = 1.f;  // draw scale of a new context
inline constexpr float kCornerHandleSize = 20.f;   // side of the resize handle, points
inline constexpr double kKnobGearing = 4.0;        // a full sweep takes four knob heights of drag

// Corner handle at rest; under the mouse and while dragged it is opaque.
inline constexpr iplug::igraphics::IColor kTranslucentBlack{10, 0, 0, 0};
inline constexpr iplug::igraphics::IColor kOpaqueBlack{255, 0, 0, 0};

// Font ID and file of the embedded face the value bubble writes in.
inline constexpr const char* kEditorFontId = "Roboto-Regular";
inline constexpr const char* kEditorFontFile = "Roboto-Regular.ttf";
inline constexpr const char* kEditorBackground = "BG.png";

inline constexpr iplug::igraphics::ITextStyle kDefaultTextStyle{
  .size = 14.f,
  .fgColor = kOpaqueBlack,
  .font = kEditorFontId,
  .align = iplug::igraphics::EAlign::Center,
  .valign = iplug::igraphics::EVAlign::Middle,
  .angle = 0.f,
  .textEntryBGColor = iplug::igraphics::IColor{255, 255, 255, 255},
  .textEntryFGColor = kOpaqueBlack,
};

// A new off-screen-capable window context of kEditorWidth x kEditorHeight
// points for the delegate (the plug-in), with the library's module handle, so
// that the images and the font are found among the library's resources. The
// caller (the delegate) owns it.
iplug::igraphics::IGraphics* CreateEditorGraphics(iplug::igraphics::IGEditorDelegate& delegate);

// Corner handle, background, mouse-over tracking, value bubble, font, then the
// fourteen controls of kEditorControls in table order. Must run once on a
// fresh context: it does not look at what the context already holds.
void LayoutEditor(iplug::igraphics::IGraphics* pGraphics);

// Action of the knobs and the oversampling switch: shows the bound
// parameter's value text (and unit) in the value bubble above the control.
void ValueBubbleAction(iplug::igraphics::IControl* pCaller);
