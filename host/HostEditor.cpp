/*
 * Makes, opens and tears down an effect's editor object. Create looks up the editor's create
 * procedure and queries the GUI interface, plus the off-screen interface when asked. It then drops
 * the made object's own reference and initialises the GUI with the instance's parameters
 * interface. Each constructor then opens the view off screen, leaves it closed, or opens it in a
 * parent window. The destructor undoes these steps in reverse: it deletes the view container if
 * open, uninitialises, then releases. EditorWindow reads the closed editor's view size, makes a
 * window that size, and opens the view in it.
 */
#include "HostEditor.h"

#include "HostError.h"

#include <cmath>
#include <string>

namespace vhost {

void HostEditor::Create(const EffectRecord& effect, HostInstance& instance, bool offscreen)
{
  mEffectId = effect.id;
  const AAX_CCreateObjectProc create = effect.CreateProc(AAX_ProcPtrID_Create_EffectGUI);
  if (!create)
    throw HostError("effect " + effect.id + " registered no create procedure for its editor");
  IACFUnknown* made = create();
  if (!made)
    throw HostError("the editor of effect " + effect.id + " could not be created");
  void* found = nullptr;
  const ACFRESULT queried = made->QueryInterface(IID_IAAXEffectGUIV1, &found);
  if (queried == ACF_OK && found)
    mGUI = static_cast<AAX_IACFEffectGUI*>(found);
  found = nullptr;
  if (offscreen && made->QueryInterface(IID_IAAXEffectGUIOffscreenV1, &found) == ACF_OK && found)
    mOffscreen = static_cast<AAX_IACFEffectGUI_Offscreen*>(found);
  // The queried interface pointers each hold their own reference, so the made object's reference
  // is no longer needed.
  made->Release();
  if (!mGUI || (offscreen && !mOffscreen))
  {
    // A throwing constructor never runs the destructor, so the queried interfaces are released
    // here; Release skips null pointers.
    Release();
    throw HostError(offscreen ? "the editor of effect " + effect.id + " cannot be opened off screen"
                              : "effect " + effect.id + " has no editor");
  }
  if (mGUI->Initialize(instance.Effect()) != AAX_SUCCESS)
  {
    Release();
    throw HostError("the editor of effect " + effect.id + " failed to initialise");
  }
}

HostEditor::HostEditor(const EffectRecord& effect, HostInstance& instance, float screenScale)
{
  Create(effect, instance, true);
  if (mOffscreen->CreateOffscreenView(screenScale) != AAX_SUCCESS)
  {
    // Initialize already succeeded, so it is undone before releasing.
    mGUI->Uninitialize();
    Release();
    throw HostError("the editor of effect " + effect.id + " did not open");
  }
  mOpen = true;
}

HostEditor::HostEditor(const EffectRecord& effect, HostInstance& instance) { Create(effect, instance, false); }

// Delegating: when the opening throws, the destructor releases the editor.
HostEditor::HostEditor(const EffectRecord& effect, HostInstance& instance, void* parentWindow)
  : HostEditor(effect, instance)
{
  OpenInWindow(parentWindow);
}

void HostEditor::OpenInWindow(void* parentWindow)
{
  if (mOpen)
    throw HostError("the editor of effect " + mEffectId + " is open already");
  // The view type is not looked at: the only native window here is an X window.
  const AAX_Result opened = mGUI->CreateViewContainer(0, parentWindow);
  if (opened != AAX_SUCCESS)
    throw HostError("the editor of effect " + mEffectId + " did not open in the host's window (result " +
                    std::to_string(opened) + ")");
  mOpen = true;
}

ViewSize HostEditor::GetViewSize() const
{
  AAX_Point size{};
  // Rejects sizes that are not finite, below 1, or above 65536. The rest are rounded: 799.6 by
  // 400.2 gives 800 by 400.
  if (mGUI->GetViewSize(&size) != AAX_SUCCESS || !std::isfinite(size.horz) || !std::isfinite(size.vert) ||
      size.horz < 1.f || size.vert < 1.f || size.horz > 65536.f || size.vert > 65536.f)
    throw HostError("the editor of effect " + mEffectId + " gives no size for its view");
  return {static_cast<int>(std::lround(size.horz)), static_cast<int>(std::lround(size.vert))};
}

HostEditor::~HostEditor()
{
  if (mOpen)
    mGUI->DeleteViewContainer();
  mGUI->Uninitialize();
  Release();
}

void HostEditor::Release()
{
  if (mOffscreen)
    mOffscreen->Release();
  if (mGUI)
    mGUI->Release();
  mOffscreen = nullptr;
  mGUI = nullptr;
}

ViewPixels HostEditor::Snapshot()
{
  if (!mOffscreen)
    throw HostError("the editor is not open off screen");
  ViewPixels view;
  int32_t w = 0, h = 0;
  // Uses two calls. The first passes no buffer to learn the size; the second fills a buffer of
  // that size. A size that differs on the second call fails. Example: 200 by 100 needs 80000
  // bytes.
  if (mOffscreen->GetOffscreenViewPixels(&w, &h, nullptr, 0) != AAX_SUCCESS || w <= 0 || h <= 0)
    throw HostError("the editor's view cannot be read");
  view.width = w;
  view.height = h;
  view.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (mOffscreen->GetOffscreenViewPixels(&w, &h, view.rgba.data(), static_cast<int64_t>(view.rgba.size())) !=
        AAX_SUCCESS ||
      w != view.width || h != view.height)
    throw HostError("the editor's view cannot be read");
  return view;
}

EditorWindow::EditorWindow(const EffectRecord& effect, HostInstance& instance, const std::string& title)
  : mEditor(std::make_unique<HostEditor>(effect, instance))
{
  // Read while the view is still closed, so this is the size the view opens at.
  const ViewSize size = mEditor->GetViewSize();
  mWindow = std::make_unique<HostWindow>(title, size.width, size.height);
  mEditor->OpenInWindow(mWindow->Handle());
}

} // namespace vhost
