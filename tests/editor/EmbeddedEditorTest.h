#pragma once
// A fixture for the tests that work the stock controls: a graphics context of
// the editor's size (362 x 506 points, one pixel per point) with the
// plug-in's embedded artwork and font, opened without a window, and a
// delegate that records what the controls hand it.

#include "EditorTestSupport.h"

#include <EmbeddedResources.h>

#include <gtest/gtest.h>

namespace velm_test {

class EmbeddedEditorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterEmbeddedResources(&mModule);
    g.StoreModuleHandle(&mModule);
    IGraphicsWin::SetDisplayScale(1.f);
    g.OpenChildWindow(nullptr);
  }
  void TearDown() override { g.CloseChildWindow(); }

  int mModule = 0;
  RecordingDelegate dlg;
  IGraphicsWin g{dlg, 362, 506, 60, 1.f};
};

} // namespace velm_test
