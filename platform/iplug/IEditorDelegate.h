#pragma once
// The framework's editor delegate: owns the parameter list and is the side of
// the plug-in that editors talk to.

#include "IParam.h"

#include <memory>
#include <vector>

namespace iplug {

class IEditorDelegate
{
public:
  // Creates nParams undeclared parameters (kind none, range 0..1, value 0).
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Null for an index outside the list.
  IParam* ParamAt(int paramIdx);
  const IParam* ParamAt(int paramIdx) const;
  int NParams() const { return static_cast<int>(mParams.size()); }

  // Every parameter change, whatever its source, ends here after the new value
  // is stored; the source and offset stop here and the index goes on to the hook.
  virtual void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset = -1);
  // The plug-in's one-argument per-parameter hook; does nothing unless overridden.
  virtual void HandleParamChange(int paramIdx) { (void)paramIdx; }

  // UI thread: a control sets a parameter from its normalised value.
  virtual void SetParamFromEditor(int paramIdx, double normalizedValue);
  // UI thread: a control sets a parameter to a value in the parameter's own
  // unit (a typed value): stored as given, only constrained, so that it is
  // not rounded on a way through the normalised value. NaN changes nothing.
  virtual void SetParamValueFromEditor(int paramIdx, double value);
  // UI thread: a control starts and ends a gesture (a drag) on a parameter.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }

  // UI thread: sets the controls bound to a parameter, when an editor is open.
  virtual void PushParamValueToControls(int paramIdx, double value, bool normalized)
  {
    (void)paramIdx, (void)value, (void)normalized;
  }
  virtual bool EditorIsOpen() const { return false; }

  // The configured editor size in points at scale 1 (reported to the host as
  // the view size), and the bounds that resizing keeps an editor within.
  int GetInitialEditorWidth() const { return mInitialEditorWidth; }
  int GetInitialEditorHeight() const { return mInitialEditorHeight; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  void SetInitialEditorSize(int width, int height)
  {
    mInitialEditorWidth = width;
    mInitialEditorHeight = height;
  }
  // Either value of a pair may be the larger: the smaller is kept as the
  // lowest, the larger as the highest.
  void SetSizeConstraints(int widthA, int widthB, int heightA, int heightB);

private:
  std::vector<std::unique_ptr<IParam>> mParams;
  int mInitialEditorWidth = 0;
  int mInitialEditorHeight = 0;
  int mMinWidth = 1;
  int mMaxWidth = 1 << 16;
  int mMinHeight = 1;
  int mMaxHeight = 1 << 16;
};

} // namespace iplug
